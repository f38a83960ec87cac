/*
 * Describes the tables of absence reasons, pupil regimes and sequences, and holds the few
 * operations that go beyond the common table code. Changing a reason's SMS type acts on the
 * current reason, either by a request to the server or by a local write followed by a change
 * notice. The regime label is likewise read from the current record, so callers position the table
 * first.
 */
#include "tables/references/Motifs.h"

#include <cstring>

#include "link/NetXi.h"
#include "platform/Cp1252.h"
#include "store/Comparai.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/personnes/NumerosTables.h"

namespace Motifs_detail {
using G = GenreChampImage;
// In the image the two-character code takes 3 bytes from offset 4, and the values follow at 8 and
// 12, which makes 16 bytes.
TypeDescriptionTable DescriptionSequence()
{
  using namespace DispositionSequence;
  return {"TableSequence", NumeroTable::Sequence, 0x4B, Taille, 16,
          {{G::Texte, Code, 4, 2}, {G::Copie, Valeur1, 8, 4}, {G::Copie, Valeur2, 12, 4}}, {}};
}
}  // namespace Motifs_detail

TUniteTable UniteMotifAbsence({"TableMotifAbsence", NumeroTable::MotifAbsence, 0x40, DispositionMotifAbsence::Taille, 56,
                               {{Motifs_detail::G::Texte, DispositionMotifAbsence::Code, 4, 2},
                                {Motifs_detail::G::Texte, DispositionMotifAbsence::Nom, 7, 28},
                                {Motifs_detail::G::Copie, DispositionMotifAbsence::Couleur, 36, 4},
                                {Motifs_detail::G::Copie, DispositionMotifAbsence::Sante, 40, 3},
                                {Motifs_detail::G::Lien, DispositionMotifAbsence::LettreType, 44, 4, NumeroTable::LettreType},
                                {Motifs_detail::G::Copie, DispositionMotifAbsence::NonComptee, 48, 1},
                                {Motifs_detail::G::Lien, DispositionMotifAbsence::SMSType, 52, 4, NumeroTable::SMSType}},
                               // Index 2: the code, the order the reason choosers list them in.
                               {{false, {{DispositionMotifAbsence::Code, 3, &ComparaisonString}}}}});

TUniteTable UniteMotifAbsenceProfesseur({"TableMotifAbsenceProfesseur", NumeroTable::MotifAbsenceProfesseur, 0x97,
                                         DispositionMotifAbsenceProfesseur::Taille, 36,
                                         {{Motifs_detail::G::Copie, DispositionMotifAbsenceProfesseur::Couleur, 4, 4},
                                          {Motifs_detail::G::Copie, DispositionMotifAbsenceProfesseur::Drapeau, 8, 1},
                                          {Motifs_detail::G::Texte, DispositionMotifAbsenceProfesseur::Nom, 9, 25}},
                                         {}});

// The index compares 36 bytes: the length byte and the 35 characters of the name.
TUniteTable UniteRegimeEleve({"TableRegimeEleve", NumeroTable::RegimeEleve, 0x24, DispositionRegimeEleve::Taille, 44,
                              {{Motifs_detail::G::Texte, DispositionRegimeEleve::Nom, 4, 35},
                               {Motifs_detail::G::Copie, DispositionRegimeEleve::Drapeaux, 40, 1}},
                              {{false, {{DispositionRegimeEleve::Nom, 36, &ComparaisonString}}}}});

TUniteSequence::TUniteSequence() : TUniteTable(Motifs_detail::DescriptionSequence()) {}
TUniteSequence UniteSequence;

// Given a list, even an empty one, this table writes the numbers themselves instead of record
// images; only a null pointer gives the common output.
void TUniteSequence::EcrireTable(TStream& aFlux, const TypeLongSet* aListe)
{
  if (aListe)
    EcrireListeDeNumeros(aFlux, *aListe);
  else
    TUniteTable::EcrireTable(aFlux, aListe);
}

// aSMSType is a record number, and 0 removes the link. The lookup leaves the SMS type table on the
// chosen record.
bool ModifierSMSTypeMotifAbsence(uint32_t aSMSType)
{
  uint8_t* e = UniteMotifAbsence.Enregistrement();
  if (!e) return false;
  uint32_t lIdentType = 0;
  if (aSMSType != 0) {
    TUniteTable* lTypes = UniteDeNumero(NumeroTable::SMSType);
    if (!lTypes || !lTypes->AllerA(aSMSType)) return false;
    lIdentType = lTypes->Ident();
  }
  // Pushed only after the early returns, so both branches below reach the matching
  // DepilerCommande.
  EmpilerCommande(CM_MODIFIER_SMSTYPE_MOTIFABSENCE);
  bool lResultat;
  if (LienEstHorsModeExclusif()) {
    // The server gets idents, for the reason and for the type (0 for none); the local record is
    // not touched on this branch.
    lResultat = LienRequete(CM_MODIFIER_SMSTYPE_MOTIFABSENCE, UniteMotifAbsence.Ident(), 4, &lIdentType, false, nullptr,
                            0) != 0;
  } else {
    DebuterModificationLocale(true, true);
    // The local record stores the record number, not the ident sent to the server.
    std::memcpy(e + DispositionMotifAbsence::SMSType, &aSMSType, 4);
    XiModifier(e);
    // The status is shared by the Xi calls, so it is read right after the write, before another
    // call can change it.
    lResultat = StatutXi == XI_AUCUN;
    // The notice and the modified mark are given only for a write that succeeded, whereas
    // TerminerModificationLocale runs in both cases to close what was opened.
    if (lResultat) {
      int32_t lReference;
      std::memcpy(&lReference, e, 4);
      SignalerModification(1, NumeroTable::MotifAbsence, static_cast<uint32_t>(lReference));
      MarquerBaseModifiee();
    }
    TerminerModificationLocale(nullptr);
  }
  DepilerCommande();
  return lResultat;
}

std::string LibelleRegimeCourant(bool aInternesSeulement)
{
  const std::string lNom = UniteRegimeEleve.Texte(DispositionRegimeEleve::Nom, 35);
  // Only the first seven characters count, whatever their case: "Interne externé" is returned
  // whole, while "Internat" gives "INTERNA" and so an empty string. A shorter name is compared as
  // it is.
  if (aInternesSeulement && MajusculesCp1252(lNom.substr(0, 7)) != "INTERNE") return "";
  return lNom;
}
