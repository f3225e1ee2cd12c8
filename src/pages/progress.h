// The progress page and the configuration backup of an upgrade.
#pragma once

// The whole page: ProgressFrame, on an upgrade ExportConfiguration, then
// ProgressRest. The install sequence runs its own steps between them.
void ProgressScreen();
void ProgressFrame();            // the frame and the status line
void ExportConfiguration();      // the message, the old program's export, the backup
void ProgressRest(bool upgrade); // the message of the installation, the gauge
void BackupConfiguration(const char* archiveName, const char* patterns);
