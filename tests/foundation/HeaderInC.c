/* The public header used from a C program: the status constants and the
 * text of a code, with NULL for a code the header does not list (a vendor
 * library's). Exits 0 when all holds. */
#include <stdio.h>
#include <string.h>

#include "qxhalvek.h"

static int Check(int holds, const char* what) {
  if (!holds) fprintf(stderr, "failed: %s\n", what);
  return holds ? 0 : 1;
}

int main(void) {
  int failures = 0;
  const char* timeout = qxhalvek_status_text(QXHALVEK_ERROR_TIMEOUT);
  failures += Check(QXHALVEK_ERROR_TIMEOUT == -52007, "the constant keeps its value");
  failures += Check(timeout != NULL && strcmp(timeout, "timeout") == 0, "a listed code has its text");
  failures += Check(qxhalvek_status_text(QXHALVEK_WARNING_NO_FILE_OR_FOLDER_TIME) != NULL, "a warning has a text");
  failures += Check(qxhalvek_status_text(-1) == NULL, "a vendor error has no text");
  failures += Check(qxhalvek_status_text(1) == NULL, "a vendor warning has no text");
  return failures == 0 ? 0 : 1;
}
