// The progress page and the configuration backup of an upgrade.
#pragma once

// The whole page: ProgressFrame, on an upgrade ExportConfiguration, then
// ProgressRest. The install sequence runs its own steps between them.
void ProgressScreen();
void ProgressFrame();            // the frame and the status line
void ExportConfiguration();      // the message, the old program's export, the backup
void ProgressRest(bool upgrade); // the message of the installation, the gauge
// Why the configuration export of an upgrade could not be started (COMSPEC
// missing or naming no program, the interpreter's EXEC refused), or nullptr
// once the interpreter ran: what it and the export do is not examined. The
// old program must then stay, since nobody else can export its
// configuration. Set by ExportConfiguration.
extern const char* ExportNotStarted;
// A program that the export or the backup started stayed resident where
// the installer's memory was lent to it (DosExecMemoryKept): the
// installer's header buffer is out of reach, and no later program ran.
extern bool ChildKeptMemory;
void BackupConfiguration(const char* archiveName, const char* patterns);
