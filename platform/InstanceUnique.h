#pragma once
// One instance per user and name. The first process to start takes an
// exclusive flock on "<dir>/vestral-<name>.lock" (released by the kernel
// however the process ends) and listens on the Unix socket
// "<dir>/vestral-<name>.sock" (user access only). A later start with the same
// name finds the lock taken, sends "activer" on that socket so the first one
// comes to the front, and is told so.
//
// <dir>: $VESTRAL_RUNTIME_DIR when set (tests), else $XDG_RUNTIME_DIR, else
// the temp folder; outside the per-user runtime folder the user id is added to
// the file names.

#include <functional>
#include <string>

class TInstanceUnique {
public:
  // True when another instance holds the name (it has been asked to come to
  // the front, whether or not it could be reached). False when this process
  // is now the instance, and when the lock file cannot be used, so that the
  // program starts.
  static bool DejaLancee(const std::string& aNom);

  // Runs on the main thread when a later start asks this instance to come to
  // the front. The GUI sets it (restore and raise the main window); headless
  // it does nothing.
  static std::function<void()> SurActivationDemandee;

  // Gives the name up (the lock and the socket). For tests and program end.
  static void Liberer();

  static std::string FichierVerrou(const std::string& aNom);
  static std::string FichierSocket(const std::string& aNom);
};
