#!/usr/bin/python3
"""Writes src/qxhalvek/constants.py from the public header include/qxhalvek.h.

The header names every attribute, open option, device type, value and status
code once; this script turns those names into Python IntEnums, so that the
package never spells a number of its own. The status codes and their texts
come from the header's QXHALVEK_STATUS_LIST table, X(name, value, "text") one
entry a line; a header without that table gives its QXHALVEK_SUCCESS /
QXHALVEK_ERROR_* / QXHALVEK_WARNING_* defines, without texts. The package's
version is the project's one version number, taken from CMakeLists.txt.

  generate_constants.py            rewrites the checked-in file
  generate_constants.py --check    exits 1, with a diff, when it is out of date
"""

import argparse
import difflib
import pathlib
import re
import sys
from typing import Dict, List, NamedTuple, Optional

HERE = pathlib.Path(__file__).resolve().parent
DEFAULT_HEADER = HERE.parent.parent / "include" / "qxhalvek.h"
DEFAULT_OUTPUT = HERE / "src" / "qxhalvek" / "constants.py"
# The project's one version number, in project(qxhalvek VERSION ...).
DEFAULT_PROJECT = HERE.parent.parent / "CMakeLists.txt"
PROJECT_VERSION = re.compile(r"project\(\s*qxhalvek\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)")


class Group(NamedTuple):
    prefix: str
    enum: str
    doc: str


# Each value #define of the header belongs to exactly one of these groups, by
# the prefix of its name; the enum member is the name without the prefix.
VALUE_GROUPS = (
    Group("QXHALVEK_ATTR_", "Attribute", "Attribute identifiers."),
    Group("QXHALVEK_OPEN_", "OpenOption", "Open option bits; combine them with |."),
    Group("QXHALVEK_DEVICE_TYPE_", "DeviceType", "Values of Attribute.DEVICE_TYPE."),
    Group("QXHALVEK_RAIL_", "RailKind", "Values of Attribute.RAIL_KIND."),
    Group("QXHALVEK_SENSOR_", "SensorLocation", "Values of Attribute.SENSOR_LOCATION."),
)
STATUS_PREFIXES = ("QXHALVEK_SUCCESS", "QXHALVEK_ERROR_", "QXHALVEK_WARNING_")
STATUS_PREFIX = "QXHALVEK_"

# Defines of the header that are no values: include guard, calling
# convention, export decoration and the helpers of the status table.
NOT_VALUES = {"QXHALVEK_H", "QXHALVEK_CALL", "QXHALVEK_API", "QXHALVEK_STATIC", "QXHALVEK_STATUS_LIST"}

DEFINE = re.compile(r"^\s*#\s*define\s+(QXHALVEK_\w+)(\([^)]*\))?\s*(.*?)\s*$")
NUMBER = re.compile(r"^\(?\s*(-?\s*(?:0[xX][0-9A-Fa-f]+|\d+))[uUlL]*\s*\)?$")
# X(name, value, "text") with an optional line continuation.
STATUS_ENTRY = re.compile(r'^\s*X\(\s*(QXHALVEK_\w+)\s*,\s*\(?\s*(-?\s*\d+)\s*\)?\s*,'
                          r'\s*"((?:[^"\\]|\\.)*)"\s*\)\s*\\?\s*$')
COMMENT = re.compile(r"/\*(.*?)\*/")


class Value(NamedTuple):
    name: str
    number: int
    comment: str


class Status(NamedTuple):
    name: str
    code: int
    text: Optional[str]


class HeaderError(Exception):
    pass


def parse_number(text: str) -> Optional[int]:
    match = NUMBER.match(text)
    return int(match.group(1).replace(" ", ""), 0) if match else None


def read_status_list(lines: List[str]) -> Optional[List[Status]]:
    """The entries of QXHALVEK_STATUS_LIST, or None when the header has none."""
    start = next((i for i, line in enumerate(lines)
                  if re.match(r"\s*#\s*define\s+QXHALVEK_STATUS_LIST\(X\)", line)), None)
    if start is None:
        return None
    statuses = []
    for line in lines[start + 1:]:
        match = STATUS_ENTRY.match(line)
        if not match:
            raise HeaderError(f"not an X(name, value, \"text\") entry of QXHALVEK_STATUS_LIST: {line.strip()}")
        name, code, text = match.groups()
        statuses.append(Status(name, int(code.replace(" ", "")), re.sub(r"\\(.)", r"\1", text)))
        if not line.rstrip().endswith("\\"):
            return statuses
    raise HeaderError("QXHALVEK_STATUS_LIST runs to the end of the header")


def read_header(text: str) -> "tuple[Dict[str, List[Value]], List[Status]]":
    lines = text.splitlines()
    groups: Dict[str, List[Value]] = {group.enum: [] for group in VALUE_GROUPS}
    status_list = read_status_list(lines)
    defined_statuses: List[Status] = []
    for line in lines:
        match = DEFINE.match(line)
        if not match:
            continue
        name, parameters, rest = match.groups()
        comment_match = COMMENT.search(rest)
        comment = " ".join(comment_match.group(1).split()) if comment_match else ""
        body = COMMENT.sub("", rest).strip()
        if parameters is not None or name in NOT_VALUES:
            continue
        group = next((g for g in VALUE_GROUPS if name.startswith(g.prefix)), None)
        number = parse_number(body)
        if group is not None:
            if number is None:
                raise HeaderError(f"{name} is not a number: {body}")
            groups[group.enum].append(Value(name[len(group.prefix):], number, comment))
        elif name.startswith(STATUS_PREFIXES) and number is not None:
            defined_statuses.append(Status(name, number, None))
        elif number is not None:
            raise HeaderError(f"{name} is a value of no known group; add its prefix to VALUE_GROUPS")
    statuses = status_list if status_list is not None else defined_statuses
    if not statuses:
        raise HeaderError("the header names no status code")
    return groups, statuses


# How each enum writes its numbers: attributes and option bits in hexadecimal, as the header does.
NUMBER_FORMATS = {"Attribute": "0x{:04X}", "OpenOption": "0x{:X}"}


def enum_lines(group: Group, values: List[Value]) -> List[str]:
    lines = [f"class {group.enum}(IntEnum):", f'    """{group.doc}"""', ""]
    for value in values:
        literal = NUMBER_FORMATS.get(group.enum, "{}").format(value.number)
        lines.append(f"    {value.name} = {literal}" + (f"  # {value.comment}" if value.comment else ""))
    return lines


def read_project_version(cmake_text: str) -> str:
    """The version of the project's project(qxhalvek VERSION x.y.z) line."""
    match = PROJECT_VERSION.search(cmake_text)
    if match is None:
        raise HeaderError("CMakeLists.txt has no project(qxhalvek VERSION ...) line")
    return match.group(1)


def render(groups: Dict[str, List[Value]], statuses: List[Status], version: str) -> str:
    out = [
        "# Generated by bindings/python/generate_constants.py from include/qxhalvek.h",
        "# and the project version of CMakeLists.txt.",
        "# Do not edit: change the header or the project version and run the script again.",
        '"""The names of the public header: attributes, open options, values and status codes."""',
        "",
        "from enum import IntEnum",
        "from typing import Dict",
        "",
        "",
    ]
    out += ["# The project's version: the package's and the library's.", f"VERSION = {version!r}", "", ""]
    for group in VALUE_GROUPS:
        out += enum_lines(group, groups[group.enum]) + ["", ""]
    out += ["class Status(IntEnum):", '    """Status codes: 0 success, negative an error, positive a warning."""', ""]
    out += [f"    {s.name[len(STATUS_PREFIX):]} = {s.code}" for s in statuses]
    out += ["", "", "# The short English text of each status code, as the header's table gives it."]
    out += ["STATUS_TEXTS: Dict[int, str] = {"]
    out += [f"    Status.{s.name[len(STATUS_PREFIX):]}: {s.text!r}," for s in statuses if s.text is not None]
    out += ["}", ""]
    return "\n".join(out)


def generate(header_text: str, version: str) -> str:
    return render(*read_header(header_text), version)


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--header", type=pathlib.Path, default=DEFAULT_HEADER)
    parser.add_argument("--project", type=pathlib.Path, default=DEFAULT_PROJECT)
    parser.add_argument("--output", type=pathlib.Path, default=DEFAULT_OUTPUT)
    parser.add_argument("--check", action="store_true", help="only compare; exit 1 when the file is out of date")
    arguments = parser.parse_args(argv)
    try:
        version = read_project_version(arguments.project.read_text(encoding="utf-8"))
        wanted = generate(arguments.header.read_text(encoding="utf-8"), version)
    except (OSError, HeaderError) as error:
        print(f"generate_constants: {error}", file=sys.stderr)
        return 2
    if arguments.check:
        present = arguments.output.read_text(encoding="utf-8") if arguments.output.exists() else ""
        if present == wanted:
            return 0
        sys.stdout.writelines(difflib.unified_diff(present.splitlines(True), wanted.splitlines(True),
                                                   str(arguments.output), "generated from " + str(arguments.header)))
        return 1
    arguments.output.write_text(wanted, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
