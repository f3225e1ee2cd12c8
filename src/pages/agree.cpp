#include "pages/agree.h"

void AgreementPages() {}
