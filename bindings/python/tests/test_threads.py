"""Several threads reading at once, through sessions of their own and through one shared session."""

import threading
from concurrent.futures import ThreadPoolExecutor
from typing import List, Tuple

import qxhalvek
from qxhalvek import Attribute, OpenOption

THREADS = 6
ROUNDS = 40
PARTS = [("PXIChassis2", 0), ("192.168.10.42", OpenOption.ALLOW_NETWORK), ("PXI3Slot9", 0), ("PXIChassis1", 0)]


def temperatures(part: qxhalvek.Session) -> List[Tuple[str, float]]:
    return [(r.name, r.value) for r in part.readings() if r.kind is qxhalvek.ReadingKind.TEMPERATURE]


def test_threads_opening_reading_and_closing_their_own_sessions_agree(steady):
    expected = {}
    for resource, options in PARTS:
        with qxhalvek.open(resource, options) as part:
            expected[resource] = temperatures(part)
    start = threading.Barrier(THREADS)

    def work(number: int) -> List[str]:
        start.wait()
        wrong = []
        for round_number in range(ROUNDS):
            resource, options = PARTS[(number + round_number) % len(PARTS)]
            with qxhalvek.open(resource, options) as part:
                got = temperatures(part)
            if got != expected[resource]:
                wrong.append(f"{resource}: {got}")
        return wrong

    with ThreadPoolExecutor(THREADS) as pool:
        results = list(pool.map(work, range(THREADS)))
    assert results == [[]] * THREADS


def test_threads_sharing_one_session_read_the_same_values(steady):
    start = threading.Barrier(THREADS)
    with qxhalvek.open("PXIChassis2") as chassis:
        names = [chassis.get_str(Attribute.SENSOR_NAME, i) for i in range(3)]

        def work(_: int) -> List[Tuple[str, ...]]:
            start.wait()
            return [tuple(chassis.get_str(Attribute.SENSOR_NAME, i) for i in range(3)) for _ in range(ROUNDS)]

        with ThreadPoolExecutor(THREADS) as pool:
            results = list(pool.map(work, range(THREADS)))
    assert all(result == [tuple(names)] * ROUNDS for result in results)


def test_one_close_from_many_threads_closes_the_library_session_once(steady):
    keeper = qxhalvek.open("PXI3Slot9")
    try:
        shared = qxhalvek.open("PXI3Slot9")
        start = threading.Barrier(THREADS)

        def close(_: int) -> None:
            start.wait()
            shared.close()

        with ThreadPoolExecutor(THREADS) as pool:
            list(pool.map(close, range(THREADS)))
        # The other session on the same part is still open in the library.
        assert keeper.get_u32(Attribute.FAN_COUNT) == 2
    finally:
        keeper.close()
