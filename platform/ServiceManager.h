#pragma once
// Service control: registers, removes and queries the relay's system service.
//
// Two back ends behind one interface:
//  - systemd: a unit file in /etc/systemd/system, `systemctl` started with an
//    argument vector (never through a shell);
//  - a folder (selected by VESTRAL_SERVICE_DIR), for tests and for machines
//    without systemd: the same unit file plus a "<name>.state" file holding the
//    unit's ActiveState word ("inactive", "activating", "active", ...).
//
// The super-user password never goes on ExecStart: it is written, already
// coded, to a 0600 credential file that the unit loads (LoadCredential=), and
// the program reads it back with LireCredentialService().
//
// States follow the service manager's numbering: 0 unknown or no service,
// 1 stopped, 2 start pending, 3 stop pending, 4 running.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DescriptionService {
  std::string Nom;                      // unit name without ".service"
  std::string NomAffiche;               // Description=
  std::vector<std::string> Arguments;   // program path first
  std::string MotDePasseCode;           // goes to the credential file only
  std::string RepertoireDonnees;        // VESTRAL_DATA_DIR of the service, may be empty
  std::string Utilisateur;              // the registering account, empty for root
  std::string RepertoireReglages;       // settings store of a named account (the registering one's when empty)
};

struct ConfigurationService {
  std::string Compte;        // start account ("root" when the unit names none)
  std::string LigneCommande; // ExecStart as written
};

// A file written in place whose folder could not be synced: a power cut may
// still bring back the old one (Windows-1252: the path, the system's reason).
struct EcritureNonGarantie {
  std::string Fichier;
  std::string Raison;
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;

  virtual bool Disponible() const = 0;
  // Registers the service, or replaces the configuration of an existing one.
  // False with a reason in `erreur` (Windows-1252) when anything fails.
  virtual bool Creer(const DescriptionService& description, std::string& erreur) = 0;
  virtual bool Supprimer(const std::string& nom, std::string& erreur) = 0;
  virtual int Etat(const std::string& nom) const = 0;
  virtual std::optional<ConfigurationService> Configuration(const std::string& nom) const = 0;
  // Path of the credential file written for the service `nom`.
  virtual std::string FichierCredential(const std::string& nom) const = 0;
  // The files the last Creer wrote but could not make durable (empty when all were).
  const std::vector<EcritureNonGarantie>& EcrituresNonGaranties() const { return FNonGaranties; }

  // The folder back end when VESTRAL_SERVICE_DIR is set, else systemd.
  static std::unique_ptr<ServiceManager> ParDefaut();
  static std::unique_ptr<ServiceManager> Dossier(const std::string& repertoire);
  static std::unique_ptr<ServiceManager> Systemd();

 protected:
  // Replaces a file of the registration (platform/FichierAtomique.h), noting a folder it could not sync.
  bool EcrireFichier(const std::string& chemin, const std::string& octets, mode_t mode, std::string& erreur);

  std::vector<EcritureNonGarantie> FNonGaranties;
};

// Text of the unit file for `description`, reading its credential from `fichierCredential`.
// The service never runs as root: registered by root it runs under a dynamic
// account of its own ("vestral-relais"), its files in /var/lib/vestral-relais
// (or the data folder given, which must lie under /var/lib: the systemd back
// end refuses another, see RefusDescriptionService); registered by another account, under
// that account. Confined either way: it may write only its data folder, its
// settings store and its runtime folder, holds no capability and speaks only
// IPv4, IPv6 and local sockets.
std::string TexteUniteService(const DescriptionService& description, const std::string& fichierCredential);

// Why the systemd back end cannot register a description (Windows-1252), empty
// when it can: root giving a data folder outside /var/lib, which a dynamic account
// cannot own (the service would then run as root). The folder back end keeps a
// record only: a relay it lists runs as whoever starts it by hand.
std::string RefusDescriptionService(const DescriptionService& description);

// One ExecStart word quoted by systemd's rules (specifiers and variables escaped).
std::string MotExecStart(const std::string& mot);

// ActiveState word -> state number (0 when unknown).
int EtatDepuisActiveState(const std::string& etat);

// Name of the user running the process.
std::string NomUtilisateurCourant();

// The coded password handed by the service manager ($CREDENTIALS_DIRECTORY/motdepasse),
// or nothing when the process was not started with one.
std::optional<std::string> LireCredentialService();

// Runs a program with an argument vector (no shell); its standard output goes
// to `sortie` when given. Returns the exit status, or -1 when it could not start.
int ExecuterProgramme(const std::vector<std::string>& arguments, std::string* sortie = nullptr);
