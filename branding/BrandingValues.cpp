/*
 * Holds the single process-wide TBrandingValues, created empty on first use.
 */
#include "branding/BrandingValues.h"

TBrandingValues &Branding() {
    static TBrandingValues values;
    return values;
}
