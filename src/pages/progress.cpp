#include "pages/progress.h"

void ProgressScreen() {}
void BackupConfiguration(const char*, const char*) {}
