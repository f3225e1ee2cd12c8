// The agreement page and the release-archive page.
#pragma once

void AgreementPages();
