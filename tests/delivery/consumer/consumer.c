/* A client of qxhalvek as another project builds it: the library's version
   and the first rail's voltage of a chassis reached over the network. */
#include <stdio.h>

#include <qxhalvek.h>

int main(int argc, char** argv) {
  const char* address = argc > 1 ? argv[1] : "10.1.2.3";
  char version[64];
  uint32_t size = sizeof version;
  int32_t code = QxHalvek_GetAttributeSTR(0, QXHALVEK_ATTR_LIBRARY_VERSION, version, &size);
  if (code != 0) {
    fprintf(stderr, "consumer: the library's version: code %d\n", (int)code);
    return 1;
  }
  printf("version %s\n", version);

  uint32_t session = 0;
  code = QxHalvek_OpenSession_Advanced(address, QXHALVEK_OPEN_ALLOW_NETWORK, &session);
  if (code != 0) {
    fprintf(stderr, "consumer: open %s: code %d\n", address, (int)code);
    return 1;
  }
  double volts = 0.0;
  code = QxHalvek_GetIndexedAttributeD64(session, QXHALVEK_ATTR_RAIL_VOLTAGE, 0, &volts);
  QxHalvek_CloseSession(session);
  if (code != 0) {
    fprintf(stderr, "consumer: rail 0 voltage: code %d\n", (int)code);
    return 1;
  }
  printf("rail 0 %.2f V\n", volts);
  return 0;
}
