// vestral-compte-appels FICHIER PROGRAMME [ARGUMENTS...]: runs the program, its threads included,
// and counts the system calls it makes (as a tracer: no tool to install, only the right to follow
// one's own child).
//   SIGUSR1: the counts start again from zero.
//   SIGUSR2: the counts since are written to FICHIER, one "<number> <count>" line per call, through
//            a temporary file renamed into place.
//   SIGTERM, SIGINT: passed on to the program; the counter ends when it does, with its status.
// Exits 3 at once, saying so, when the system does not let it follow its child.
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

volatile sig_atomic_t remiseAZero = 0, ecriture = 0, signalFin = 0;

void Noter(int aSignal) {
  if (aSignal == SIGUSR1)
    remiseAZero = 1;
  else if (aSignal == SIGUSR2)
    ecriture = 1;
  else
    signalFin = aSignal;
}

void Ecrire(const std::string& aFichier, const std::map<long, unsigned long long>& aComptes) {
  const std::string temporaire = aFichier + ".tmp";
  FILE* f = std::fopen(temporaire.c_str(), "w");
  if (!f) return;
  for (const auto& [numero, n] : aComptes) std::fprintf(f, "%ld %llu\n", numero, n);
  std::fclose(f);
  std::rename(temporaire.c_str(), aFichier.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FICHIER PROGRAMME [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = Noter;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a signal ends the wait, so that it is acted on at once.
  for (int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT}) sigaction(s, &action, nullptr);
  const pid_t enfant = fork();
  if (enfant < 0) return 3;
  if (enfant == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      std::fprintf(stderr, "COMPTE-APPELS refuse: %s\n", std::strerror(errno));
      _exit(3);
    }
    raise(SIGSTOP);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int statut = 0;
  if (waitpid(enfant, &statut, 0) != enfant || !WIFSTOPPED(statut)) return 3;
  ptrace(PTRACE_SETOPTIONS, enfant, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC |
                                 PTRACE_O_EXITKILL));
  ptrace(PTRACE_SYSCALL, enfant, nullptr, nullptr);
  std::map<long, unsigned long long> comptes;
  // Threads seen: a new one's first stop is its start, not a signal to pass on.
  std::set<pid_t> fils{enfant};
  int fin = 0;
  for (;;) {
    if (remiseAZero) remiseAZero = 0, comptes.clear();
    if (ecriture) ecriture = 0, Ecrire(argv[1], comptes);
    if (signalFin) {
      kill(enfant, signalFin);
      signalFin = 0;
    }
    const pid_t t = waitpid(-1, &statut, __WALL);
    if (t < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (WIFEXITED(statut) || WIFSIGNALED(statut)) {
      if (t == enfant) fin = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
      fils.erase(t);
      continue;
    }
    if (!WIFSTOPPED(statut)) continue;
    const int signal = WSTOPSIG(statut);
    int aPasser = 0;
    if (signal == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, t, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
          info.op == PTRACE_SYSCALL_INFO_ENTRY)
        ++comptes[long(info.entry.nr)];
    } else if (statut >> 16 != 0) {
      // An event (a thread made, the program run): nothing to pass on.
    } else if (signal == SIGSTOP && !fils.count(t)) {
      fils.insert(t);
    } else {
      aPasser = signal;
    }
    fils.insert(t);
    ptrace(PTRACE_SYSCALL, t, nullptr, reinterpret_cast<void*>(long(aPasser)));
  }
  return fin;
}
