/*
 * Tells whether a path lies on a network file system, starting from the type number statfs
 * reports. Most network systems have their own number, which EstTypeSystemeFichiersReseau looks
 * up. FUSE mounts share one number, so for them the answer comes from the mount's subtype, read
 * from /proc/self/mountinfo and matched against a short list of network subtypes.
 */
#include "platform/LecteurReseau.h"

#include <sys/vfs.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace LecteurReseau_detail {

constexpr std::uint32_t kFuse = 0x65735546u;

// For a FUSE mount, the file-system subtype of the mount holding `chemin`
// ("fuse.sshfs" -> "sshfs"), read from /proc/self/mountinfo.
std::string SousTypeFuse(const std::string& chemin) {
  std::ifstream infos("/proc/self/mountinfo");
  std::string ligne, meilleurType;
  std::size_t meilleureLongueur = 0;
  while (std::getline(infos, ligne)) {
    std::istringstream mots(ligne);
    std::string id, parent, majmin, racine, pointMontage, mot;
    mots >> id >> parent >> majmin >> racine >> pointMontage;
    // The number of optional fields before the "-" varies from line to line, so they are skipped
    // up to it; the file-system type is the next word.
    while (mots >> mot && mot != "-") {
    }
    std::string type;
    mots >> type;
    // The prefix must end at a path separator: "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab". "/" is
    // let through apart, since the character after it is already part of a name.
    const bool prefixe = chemin.rfind(pointMontage, 0) == 0 &&
                         (chemin.size() == pointMontage.size() || pointMontage == "/" ||
                          chemin[pointMontage.size()] == '/');
    // The deepest mount point wins, and ">=" lets a later line replace an earlier one of the same
    // length, as when one mount covers another.
    if (prefixe && pointMontage.size() >= meilleureLongueur) {
      meilleureLongueur = pointMontage.size();
      meilleurType = type;
    }
  }
  return meilleurType.rfind("fuse.", 0) == 0 ? meilleurType.substr(5) : std::string();
}

bool SousTypeFuseReseau(const std::string& sousType) {
  for (const char* t : {"sshfs", "smbnetfs", "davfs", "curlftpfs", "s3fs", "gcsfuse", "rclone", "glusterfs"})
    if (sousType == t) return true;
  return false;
}

}  // namespace LecteurReseau_detail

bool EstTypeSystemeFichiersReseau(std::int64_t type) {
  // The cast drops sign extension: 0xFF534D42 held as a negative 32-bit number still matches the
  // CIFS case.
  switch (static_cast<std::uint32_t>(type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x5346414Fu:  // AFS
    case 0x6B414653u:  // kAFS
    case 0x00C36400u:  // Ceph
    case 0x01021997u:  // 9P
    case 0x47504653u:  // GPFS
    case 0x0BD00BD0u:  // Lustre
      return true;
    default:
      return false;
  }
}

bool EstSurLecteurReseau(const std::string& chemin) {
  const char* force = std::getenv("VESTRAL_LECTEUR_RESEAU");
  // Tested before statfs, so the override also holds for a path that does not exist; a value other
  // than "1" is ignored.
  if (force != nullptr && std::strcmp(force, "1") == 0) return true;
  struct statfs infos{};
  if (::statfs(chemin.c_str(), &infos) != 0) return false;
  const auto type = static_cast<std::uint32_t>(infos.f_type);
  if (type == LecteurReseau_detail::kFuse)
    return LecteurReseau_detail::SousTypeFuseReseau(LecteurReseau_detail::SousTypeFuse(chemin));
  return EstTypeSystemeFichiersReseau(type);
}
