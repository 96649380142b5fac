// Every firmware and shell declaration of the system.
#pragma once

#include "uefi/boot_services.h"
#include "uefi/console.h"
#include "uefi/device_path.h"
#include "uefi/file.h"
#include "uefi/legacy_shell.h"
#include "uefi/loaded_image.h"
#include "uefi/runtime_services.h"
#include "uefi/shell.h"
#include "uefi/status.h"
#include "uefi/system_table.h"
#include "uefi/types.h"
