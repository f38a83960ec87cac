#include "importexport/testsupport/MoteurExportEssai.h"

#include <algorithm>
#include <cstring>

#include "documents/courriers/EnvoiCourriers.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Examens.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"

namespace MoteurExportEssai_detail {
std::vector<uint32_t> Numeros(TUniteTable& u) {
  std::vector<uint32_t> l;
  void* h = u.Handle();
  if (!h) return l;
  for (bool ok = XiPremier(h, 1); ok && l.size() < XiNombre(h); ok = XiSuivant(h, 1)) l.push_back(XiNumeroCourant(h));
  return l;
}

void Collecter(const TListeChamps* aListe, std::vector<TChampImportExport*>& aSortie) {
  if (!aListe) return;
  for (const auto& c : *aListe) {
    if (c->DisponibleExport && c->RetenuExport && c->EstPlace(SensExport, 0)) aSortie.push_back(c.get());
    Collecter(c->Champs.get(), aSortie);
  }
}
}  // namespace MoteurExportEssai_detail

std::vector<TChampImportExport*> TMoteurExportEssai::ChampsPlaces(const TDonneeImportExport& aDonnee) {
  std::vector<TChampImportExport*> l;
  MoteurExportEssai_detail::Collecter(aDonnee.Champs.get(), l);
  std::stable_sort(l.begin(), l.end(), [](const TChampImportExport* a, const TChampImportExport* b) {
    return a->Position(SensExport, 0) < b->Position(SensExport, 0);
  });
  return l;
}

std::string TMoteurExportEssai::Ligne(const TDonneeImportExport& aDonnee, bool& aSuite, bool& aAucune) {
  std::string lLigne;
  aAucune = true;
  for (TChampImportExport* c : ChampsPlaces(aDonnee)) {
    std::string lTexte;  // cleared before each call: some callbacks leave it unassigned
    bool lPresent = true;
    aSuite = true;
    if (c->Exporter) c->Exporter(this, 0, c->Valeur, 0, nullptr, aSuite, lTexte, lPresent);
    const bool lFin = !aSuite;  // the callback ends the line here
    if (!lPresent) {
      if (lFin) break;
      continue;
    }
    if (!aAucune && !Separateur.empty()) lLigne += Separateur;
    aAucune = false;
    if (Separateur.empty()) {
      lTexte.resize(static_cast<size_t>(std::max(c->Taille, 0)), ' ');
    }
    lLigne += lTexte;
    if (lFin) break;
  }
  if (Separateur.empty()) lLigne.erase(lLigne.find_last_not_of(' ') + 1);
  return lLigne;
}

std::vector<std::string> TMoteurExportEssai::ExporterNotesService(uint32_t aService) {
  std::vector<std::string> lLignes;
  TDonneeImportExport* d = ListeDonneesImportExport ? ListeDonneesImportExport->DonneeDeNom("NOTES") : nullptr;
  if (!d || !UniteService.AllerA(aService)) return lLignes;
  FFiche.Selection = d;
  FicheExport = &FFiche;
  // The service's assessments and the pupils who have a mark in one of them.
  for (void** h : {&DevoirsNotesExport, &ElevesNotesExport}) {
    if (*h) XiLiberer(*h);
    *h = CreerTablePositionsExport();
  }
  std::vector<uint32_t> lEleves;
  TypeEntreeServiceExport lEntree;
  for (uint32_t n : MoteurExportEssai_detail::Numeros(UniteDevoir)) {
    if (!UniteDevoir.AllerA(n) || UniteDevoir.Valeur32(DispositionDevoir::Service) != aService) continue;
    AjouterPositionExport(DevoirsNotesExport,
                          XiPositionEnregistrement(UniteDevoir.Handle(), n, IndexPositionsExport(UniteDevoir)));
    ++lEntree.NombreDevoirs;
    for (uint32_t m : MoteurExportEssai_detail::Numeros(UniteNoteDEleve)) {
      if (!UniteNoteDEleve.AllerA(m) || UniteNoteDEleve.Valeur32(DispositionNoteDEleve::Devoir) != n) continue;
      const uint32_t e = UniteNoteDEleve.Valeur32(DispositionNoteDEleve::Eleve);
      if (e && std::find(lEleves.begin(), lEleves.end(), e) == lEleves.end()) lEleves.push_back(e);
    }
  }
  std::sort(lEleves.begin(), lEleves.end());
  for (uint32_t e : lEleves)
    AjouterPositionExport(ElevesNotesExport,
                          XiPositionEnregistrement(UniteEleve.Handle(), e, IndexPositionsExport(UniteEleve)));
  XiAllerA(ElevesNotesExport, 0);  // no current pupil before the pupil lines
  EntreeServiceExportee = &lEntree;
  UniteService.AllerA(aService);

  EtapeNotes = 0;
  bool lParti = false;
  const size_t lMaximum = 4 + lEleves.size() + 1;
  while (lLignes.size() < lMaximum) {
    if (EtapeNotes >= 4) {
      const bool ok =
          XiNumeroCourant(ElevesNotesExport) ? XiSuivant(ElevesNotesExport, 1) : XiPremier(ElevesNotesExport, 1);
      if (!ok) break;
    }
    const uint32_t lAvant = EtapeNotes;
    bool lSuite = false, lAucune = true;
    const std::string l = Ligne(*d, lSuite, lAucune);
    if (!lAucune) lLignes.push_back(l);
    // A header or assessment line whose field is not placed: the engine goes past it.
    if (EtapeNotes == lAvant && lAvant < 4) ++EtapeNotes;
    if (EtapeNotes != 0) lParti = true;
    if (lParti && EtapeNotes == 0) break;
  }
  EntreeServiceExportee = nullptr;
  FicheExport = nullptr;
  return lLignes;
}

std::vector<std::string> TMoteurExportEssai::Exporter(const std::string& aNom, bool aAvecEntete) {
  std::vector<std::string> lLignes;
  TDonneeImportExport* d = ListeDonneesImportExport ? ListeDonneesImportExport->DonneeDeNom(aNom) : nullptr;
  if (!d) return lLignes;
  FFiche.Selection = d;
  FicheExport = &FFiche;
  if (aAvecEntete) {
    std::string t;
    for (TChampImportExport* c : ChampsPlaces(*d)) t += (t.empty() ? "" : Separateur) + TitreChamp(c, 2, SensExport);
    lLignes.push_back(t);
  }
  auto lUneLigne = [&] {
    bool lSuite = false, lAucune = true;
    const std::string l = Ligne(*d, lSuite, lAucune);
    if (!lAucune) lLignes.push_back(l);
  };
  TUniteTable* lTable = nullptr;
  if (aNom == "MATIERE")
    lTable = &UniteMatiere;
  else if (aNom == "PROFESSEUR")
    lTable = &UniteProfesseur;
  else if (aNom == "CLASSE")
    lTable = &UniteClasse;
  else if (aNom == "GROUPECLASSE")
    lTable = &UniteGroupe;
  else if (aNom == "ELEVE")
    lTable = &UniteEleve;
  else if (aNom == "Services")
    lTable = &UniteService;
  else if (aNom == "MAITRESDESTAGE")
    lTable = &UniteMaitreDeStage;
  else if (aNom == "ENTREPRISE")
    lTable = &UniteEntreprise;

  if (lTable) {
    TypeEntreeServiceExport lEntree;
    for (uint32_t n : MoteurExportEssai_detail::Numeros(*lTable)) {
      if (!lTable->AllerA(n)) continue;
      if (lTable == &UniteService) EntreeServiceExportee = &lEntree;
      lUneLigne();
    }
    EntreeServiceExportee = nullptr;
  } else if (aNom == "NOTES") {
    for (uint32_t n : MoteurExportEssai_detail::Numeros(UniteService))
      for (const std::string& l : ExporterNotesService(n)) lLignes.push_back(l);
  } else if (aNom == "ORIENTATIONs") {
    for (uint32_t n : MoteurExportEssai_detail::Numeros(UniteOrientationEleve)) {
      if (!UniteOrientationEleve.AllerA(n)) continue;
      if (!UniteEleve.AllerA(UniteOrientationEleve.Valeur32(DispositionOrientationEleve::Eleve)))
        UniteEleve.ViderEnregistrement();
      lUneLigne();
    }
  } else if (aNom == "SEQUENCE") {
    const size_t lNombre = ParametresBase[static_cast<size_t>(SlotBaseCourant())].LibellesHeuresDebut.size();
    for (size_t i = 1; i <= lNombre; ++i) {
      NumeroSequenceExport = static_cast<int32_t>(i);
      lUneLigne();
    }
  } else if (aNom == "RESPONSABLES") {
    // One row of the guardian-recipients table per named guardian person, as the list window makes it.
    CreerTableDestinatairesResponsables();
    TypeTableDestinatairesResponsables& t = *TableDestinatairesResponsables();
    for (uint32_t n : MoteurExportEssai_detail::Numeros(UniteResponsable))
      for (int32_t p = 1; p <= 2; ++p)
        if (UniteResponsable.AllerA(n) &&
            !UniteResponsable.Texte(DispositionResponsable::Champ(p, DispositionPersonneResponsable::Nom), 20).empty())
          t.Lignes.push_back({n, p});
    for (t.Courant = 0; t.Courant < t.Lignes.size(); ++t.Courant) {
      if (!UniteResponsable.AllerA(t.Lignes[t.Courant].Responsable)) continue;
      lUneLigne();
    }
    LibererTableDestinatairesResponsables();
  }
  FicheExport = nullptr;
  return lLignes;
}
