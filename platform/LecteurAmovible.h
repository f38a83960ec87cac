#pragma once
// Tells whether a file's destination lies on a removable drive (a USB stick, a
// memory card): the block device holding it, or the disk that partition
// belongs to, says "removable" in sysfs.

#include <string>

// True when the nearest existing folder of `chemin` is on a removable block
// device. A path on no block device (tmpfs, network) or that cannot be
// examined counts as fixed. `racineSysfs` replaces "/sys" (tests).
bool EstSurLecteurAmovible(const std::string& chemin, const std::string& racineSysfs = "/sys");

// The same decision from a device number.
bool PeripheriqueAmovible(unsigned majeur, unsigned mineur, const std::string& racineSysfs = "/sys");
