#pragma once
// For a test that needs a permission refused (a folder that cannot be listed or
// written to) when it runs as root: while the guard lives, the calling thread
// gives up the capabilities that let it pass over file permissions, and gets
// them back after. Only this thread: the others keep theirs.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class TPermissionsAppliquees {
 public:
  TPermissionsAppliquees() {
    if (::syscall(SYS_capget, &FEntete, FAvant) != 0) return;
    __user_cap_data_struct lApres[2] = {FAvant[0], FAvant[1]};
    for (const unsigned c : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) lApres[c / 32].effective &= ~(1u << (c % 32));
    FRendre = ::syscall(SYS_capset, &FEntete, lApres) == 0;
  }
  ~TPermissionsAppliquees() {
    if (FRendre) ::syscall(SYS_capset, &FEntete, FAvant);
  }
  TPermissionsAppliquees(const TPermissionsAppliquees&) = delete;
  TPermissionsAppliquees& operator=(const TPermissionsAppliquees&) = delete;

 private:
  __user_cap_header_struct FEntete{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FAvant[2]{};
  bool FRendre = false;
};
