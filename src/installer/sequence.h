// The order of the pages, the extraction and the completion.
#pragma once

[[noreturn]] void InstallSequence();
