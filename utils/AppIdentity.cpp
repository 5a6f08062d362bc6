// The values that tell one build of the program from another. They live alone in this unit, built
// into a library of its own: a variant at another version or with another key is this one file
// compiled again and linked ahead of that library, which then adds nothing.
#include "utils/AppInfo.h"

const char AppVersion[] = VELLMARK_APP_VERSION;
const char UpdatePublicKey[] = VELLMARK_UPDATE_PUBLIC_KEY;
// Nothing reads it at run time; it is there to be found in the file, so neither the compiler nor the
// linker may drop it. It starts with BuildIdentityPrefix.
[[gnu::used, gnu::retain]] const char BuildIdentity[] =
    "vellmark-identity:" VELLMARK_APP_VERSION ":" VELLMARK_UPDATE_PUBLIC_KEY;
