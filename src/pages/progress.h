// The progress page and the configuration backup of an upgrade.
#pragma once

void ProgressScreen();
void BackupConfiguration(const char* archiveName, const char* patterns);
