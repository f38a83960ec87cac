// The referential: a process-wide tree of article classes (root TArticle),
// each node holding the {base, table} pairs of its class. It numbers its
// nodes, verifies that reference columns point to classes ordered before
// their own, copies bases and exports itself as XML.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ArrayOfClasses.h"
#include "platform/Classes.h"
#include "store/ArrayOfBaseEtTable.h"
#include "store/ArrayOfChamp.h"
#include "store/ProprietePubliee.h"
#include "store/TypesArticle.h"

namespace pugi {
class xml_node;
}


// Visitor over tables: a non-zero answer stops the walk.
class TVisiteurTables {
 public:
  virtual ~TVisiteurTables() = default;
  virtual int32_t Traiter(TCustomTable* aTable) = 0;
};

class TNoeudReferentiel : public TObject {
  VESTRAL_CLASSE(TNoeudReferentiel)
 public:
  TNoeudReferentiel(const TClasseArticle* aClasse, TNoeudReferentiel* aParent);
  ~TNoeudReferentiel() override;

  const TClasseArticle* Classe;
  TNoeudReferentiel* Parent;
  std::vector<std::unique_ptr<TNoeudReferentiel>> Fils;
  std::vector<TChampPublieRef> ChampsPublies;  // own fields (inherited ones excluded)
  int32_t NombreChampsTotal = 0;                // inherited + own
  TArrayOfClasses ClassesBases{32, true};          // sorted, no duplicates
  TArrayOfBaseEtTable BasesEtTables{32, true};     // sorted by base address, one pair per base
  std::unique_ptr<TArrayOfChamp> References;       // made on first use; by address, no duplicates
  int32_t Profondeur = 0;
  int32_t Numero = 0;
  bool EnDestruction = false;

  void Ajouter(std::unique_ptr<TNoeudReferentiel> aFils);
  std::unique_ptr<TNoeudReferentiel> Retirer(TNoeudReferentiel* aFils);
  std::string TracerProprietes() const;
  std::string EnTexte() const;
  TNoeudReferentiel* NoeudDeClasse(const TClasseArticle* aClasse);
  TNoeudReferentiel* NoeudPourClasse(const TClasseArticle* aClasse);
  bool AjouterTable(TCustomTable* aTable);
  bool RetirerTable(TCustomTable* aTable);
  void AjouterBase(TBase* aBase);
  void RetirerBase(TBase* aBase);
  int32_t ParcourirTables(TVisiteurTables& aVisiteur, TBase* aBase);
  int32_t CompterTables(TBase* aBase);
  std::vector<TCustomTable*> ListeTables(TBase* aBase);
  std::string Adresse() const;
  // 1 when A comes first in the tree's order, -1 when after, 0 for the same place.
  static int32_t Comparer(const TNoeudReferentiel* A, const TNoeudReferentiel* B);
  void ExporterXML(pugi::xml_node& aNoeud, TBase* aBase) const;

  int32_t PaireDeBase(TBase* aBase) const;  // index in BasesEtTables or -1
  void Renumeroter();
  bool ContientBaseDansSousArbre(TBase* aBase) const;
};

class TErreur;

struct TReferentiel {
  static TNoeudReferentiel* Racine();
  static bool RacineExiste();
  static bool AjouterClasse(const TClasseArticle* aClasse);
  static bool AjouterTable(TCustomTable* aTable);
  static bool RetirerTable(TCustomTable* aTable);
  static void AjouterReference(TCustomChamp* aChamp, const TClasseArticle* aClasse);
  static void RetirerReference(TCustomChamp* aChamp, const TClasseArticle* aClasse);
  static void CopierBase(TBase* aSource, TBase* aDestination);
  static bool SupprimerTables(TBase* aBase);
  static int32_t ParcourirTables(TVisiteurTables& aVisiteur, TBase* aBase);
  static std::vector<TCustomTable*> ListeTables(const TClasseArticle* aClasse, TBase* aBase);
  static TListeChampsPublies ListeChampsPublies(const TClasseArticle* aClasse);
  // aParties: 1 "referentiel", 2 "schema", 4 "data".
  static void ExporterXML(pugi::xml_node& aNoeud, int aParties, TBase* aBase);

  // Verification: the texts of the inconsistencies found (each also hung under
  // aErreurs when given); clears the "to verify" mark.
  static std::vector<std::string> Verifier(TErreur** aErreurs = nullptr);
  static bool VerificationActive();
  static void MarquerPourVerification();
  // Frees the whole tree (finalisation).
  static void Finaliser();
};
