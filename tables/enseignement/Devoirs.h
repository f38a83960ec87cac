// Assessments of a service with the statistics of their marks, and the
// pupils' marks (one record per pupil and assessment, without ident).
#pragma once

#include <cstdint>

#include "platform/DateTime.h"
#include "store/MoyenneNotes.h"
#include "tables/ModeleTable.h"

namespace DispositionDevoir {
constexpr uint16_t Service = 8, Libre = 12, Date = 16, Coefficient = 24, TexteCourt = 26, Moyenne = 38,
                   EcartDessus = 40, EcartDessous = 42, Options = 44, OctetsLocaux = 48, FichierProfesseur = 50,
                   Commentaire = 51, Mot = 72, OctetA = 74, OctetB = 75, ValeurA = 80, ValeurB = 84, Taille = 88;
}
namespace DispositionNoteDEleve {
constexpr uint16_t Note = 4, Eleve = 8, Devoir = 12, Taille = 16;
}

class TUniteDevoir : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  // Order record: the local bytes left out, the fields after them moved up.
  bool VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) override;
  void VersEnregistrementSection(uint8_t* aEnregistrement, uint8_t* aImage) override;

 protected:
  void AvantEcritureListee() override;  // teacher file: flag set
  void CascadeSuppression() override;
};

class TUniteNoteDEleve : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  // A list holds record numbers, written in list order.
  void EcrireTable(TStream& aFlux, const TypeLongSet* aListe) override;
};

extern TUniteDevoir UniteDevoir;
extern TUniteNoteDEleve UniteNoteDEleve;
VESTRAL_ROUTINES_TABLE(Devoir, UniteDevoir)
VESTRAL_ROUTINES_TABLE(NoteDEleve, UniteNoteDEleve)
inline bool TrouverDevoir(uint32_t aIdent) { return UniteDevoir.Trouver(aIdent); }
inline void VersEnregistrementSectionDevoir(uint8_t* aEnregistrement, uint8_t* aImage) {
  UniteDevoir.VersEnregistrementSection(aEnregistrement, aImage);
}

// Running sums that the teacher's relation to the meta-subject keeps over its
// assessments: coefficient x average, x deviation above, x deviation below, and the weight.
struct TypeSommesDevoirs {
  ValeurNoteLong Moyennes = 0, EcartsDessus = 0, EcartsDessous = 0, Poids = 0;
};
// The relation of the current assessment: loaded and stored by its own unit (null: none).
struct TypeProceduresDevoirs {
  bool (*LireSommes)(TypeSommesDevoirs& aSommes) = nullptr;
  void (*EcrireSommes)(const TypeSommesDevoirs& aSommes) = nullptr;
};
extern TypeProceduresDevoirs ProceduresDevoirs;
// One assessment's values going from old to new (coefficient aCoefficient).
void MettreAJourSommesDevoirs(TypeSommesDevoirs& aSommes, ValeurNote aCoefficient, const ValeurNote aAnciens[3],
                              const ValeurNote aNouveaux[3]);

bool ReecrireDevoir();
bool ModifierDevoir(const uint8_t* aNouveau);
bool ModifierNumeroServiceDevoir(uint32_t aService);
bool CalculerMoyenneEtEcartTypeDevoir();
void CalculerMoyenneDevoir(uint32_t aDevoir);
bool DetruireDevoir();
bool SupprimerDevoir();

// Marks.
bool SupprimerNoteDEleve(bool aRecalculer);
bool PourChaqueNoteDeDevoir(TypeRappelTable aRappel, void* aDonnees);  // current assessment
bool PourChaqueNoteDEleve(TypeRappelTable aRappel, void* aDonnees);    // current pupil
bool PourChaqueNoteDEleveSurPeriode(TypeRappelTable aRappel, void* aDonnees, TDateTime aDebut, TDateTime aFin);
uint32_t NombreNotesDEleveSurPeriode(TDateTime aDebut, TDateTime aFin);
// Callback: appends the current mark (coefficient 1.00, scale 20.00) to the TypeListeNotes* given.
bool AjouterNoteAListe(void* aListe);
// The class of the current mark's pupil on its assessment's date is the current class.
bool NoteDansClasseCourante();
// Data of the class deletion walk of marks.
struct TypeSuppressionNotesDeClasse {
  uint32_t Classe = 0;  // record number
  bool Recalculer = false;
};
// Callback (data: TypeSuppressionNotesDeClasse*): the class made current, the
// current mark deleted when it was obtained in that class.
bool SupprimerNoteDEleveDeClasse(void* aDonnees);
// Callback (same data): the marks of the current assessment obtained in the
// class deleted, then its average and spread computed again.
bool SupprimerNotesDeClasseDevoir(void* aDonnees);
// Assessments of the current teacher's services.
bool PourChaqueDevoirDeProfesseur(TypeRappelTable aRappel, void* aDonnees);
// Number of distinct assessments PourChaqueDevoirDeProfesseur visits.
uint32_t NombreDevoirsDeProfesseur();
