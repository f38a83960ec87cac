#include "relay/ProgrammeRelais.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "base/ParametresGeneraux.h"
#include "base/UnitesBase.h"
#include "core/ClasseFinalisable.h"
#include "core/Debug.h"
#include "core/Erreur.h"
#include "core/KODirectory.h"
#include "core/KOFile.h"
#include "core/KOPath.h"
#include "core/Noyau.h"
#include "core/Registre.h"
#include "core/Version.h"
#include "documents/UnitesDocuments.h"
#include "link/VersionProduit.h"
#include "platform/BoucleEvenements.h"
#include "platform/Forms.h"
#include "platform/Unites.h"
#include "relay/TablesDemarrage.h"
#include "relay/fenetre/EcnClient.h"
#include "relay/fenetre/EcnPrincipalRelais.h"
#include "store/ApplicationZelt.h"
#include "store/HooksTraduction.h"
#include "tables/UnitesTables.h"
#include "tables/references/VersionProduit.h"
#include "ui/UnitesUi.h"
#include "ui/VclDialogue.h"
#include "users/ParametresServeurHTTP.h"

const std::string& NomServiceRelais() {
  static const std::string n =
      "RelaisZELT" + std::to_string(VersionProduitMajeure) + std::to_string(VersionProduitMineure) + "Service";
  return n;
}

const std::string& NomAfficheServiceRelais() {
  static const std::string n =
      "Tarvelle - Relais ZELT" + std::to_string(VersionProduitMajeure) + std::to_string(VersionProduitMineure);
  return n;
}

std::string CheminProgrammeRelais() {
  char chemin[4096];
  const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
  return n > 0 ? std::string(chemin, static_cast<std::size_t>(n)) : std::string("vestral-relais");
}

void DemarrerUnitesRelais() {
  EnregistrerUniteClasseFinalisable();
  EnregistrerUniteDebug();
  EnregistrerUniteErreur();
  EnregistrerUniteNoyau();
  EnregistrerUniteVersion();
  EnregistrerUniteRegistre();
  EnregistrerUniteKODirectory();
  EnregistrerUniteKOPath();
  EnregistrerUniteKOFile();
  EnregistrerUnitesTraduction();
  EnregistrerUniteApplicationZelt();
  EnregistrerUniteServeurHTTP();
  EnregistrerUnitesTables();
  EnregistrerUnitesBase();
  EnregistrerUnitesDocuments();
  // The toolkit: message boxes, the login dialog DemanderConnexion shows, the protocol trace window.
  EnregistrerUnitesUi();
  InitialiserUnites();
  ApplicationTarvelleCourante()->Initialize();
  NomApplicationMessageKal = "VESTRAL relais";
}

void InitialiserProgrammeRelais(const TJournalRelais& aJournal) {
  ObtenirVersion = RemplirVersionProduit;
  RemplirVersionProduit(VersionApplication);
  try {
    InitialiserRegistre(RemplirVersionProduit);
    InitialiserTablesDemarrage();
    InitialiserParametresGeneraux();
  } catch (const std::exception& e) {
    if (aJournal) aJournal(e.what());
  }
}

void TerminerProgrammeRelais() {
  LibererTablesDemarrage();
  FinaliserUnites();
}

void AppliquerClientCfg(TControleurRelais& aControleur, TFichierClientCfg& aClientCfg, const TJournalRelais& aJournal) {
  try {
    aClientCfg.ChargerClientCfg();
    aControleur.ClientRelais.SetPortUdpDistant(aClientCfg.Parametres.PortUdpServeur);
    aControleur.ClientRelais.SetModeConnexionTcp(aClientCfg.Parametres.ModeConnexionTcp);
    aControleur.ClientRelais.SetPortTcpLocal(aClientCfg.Parametres.PortTcpLocal);
  } catch (const std::exception& e) {
    if (aJournal) aJournal(e.what());
  }
}

TRelaisFenetre::TRelaisFenetre(const TJournalRelais& aJournal, const std::string& aAdresse, const std::string& aPort) {
  Controleur.Journal = aJournal;
  Controleur.Charger();
  AppliquerClientCfg(Controleur, ClientCfg, aJournal);
  GestionnaireServicesRelais = [] { return ServiceManager::ParDefaut(); };
  DescriptionServiceRelais = [](const TControleurRelais& r) {
    DescriptionService d;
    d.Nom = NomServiceRelais();
    d.NomAffiche = NomAfficheServiceRelais();
    d.Arguments = {CheminProgrammeRelais(), r.AdresseServeur, r.PortServeur};
    d.MotDePasseCode = CoderMotDePasseService(r.MotDePasseLogin);
    if (const char* e = std::getenv("VESTRAL_DATA_DIR")) d.RepertoireDonnees = e;
    d.Utilisateur = NomUtilisateurCourant() == "root" ? "" : NomUtilisateurCourant();
    return d;
  };
  Principal = CreerModeFenetre(Controleur, ClientCfg, aAdresse, aPort);
}

TRelaisFenetre::~TRelaisFenetre() {
  if (Principal) LibererModeFenetre(Principal);
  Principal = nullptr;
  ClientCfg.SauverClientCfg();
  GestionnaireServicesRelais = nullptr;
  DescriptionServiceRelais = nullptr;
}

int TRelaisFenetre::Executer() {
  auto& lBoucle = TBoucleEvenements::Instance();
  lBoucle.InstallerSignaux();
  // A picture of the first screen on demand (the start under a virtual display is checked so).
  TEcranPrincipalRelais* lPrincipal = Principal;
  lBoucle.Poster([lPrincipal] {
    if (lPrincipal->EcranClient->Visible())
      SauverPngSiDemande(lPrincipal->EcranClient, "relais_demarrage_choix_serveur");
  });
  while (!lBoucle.Terminated()) lBoucle.HandleMessage();
  return 0;
}
