/* A program written to C89 or C++98 that includes the public header. The
   tests compile it with every warning an error: the header must hold in both,
   and its text function, unused here, must give no "defined but not used". */
#include <qxhalvek.h>

int main(void) {
  enum qxhalvek_status status = QXHALVEK_ERROR_TIMEOUT;
  int32_t (QXHALVEK_CALL * open_session)(const char*, uint32_t, uint32_t*) = QxHalvek_OpenSession_Advanced;
  return status != QXHALVEK_SUCCESS && open_session != NULL ? 0 : 1;
}
