/*
 * Describes the sanction table and provides the routines that delete, walk, test and print its
 * records. A routine moves UniteSanction to a record number, then reads the fields from the
 * table's shared record buffer at the DispositionSanction offsets. The walks for a pupil start
 * from the current record of UniteEleve, so the pupil must be selected first. Deletion passes its
 * option through the SansCascade member, which the cascade hook reads.
 */
#include "tables/discipline/Sanctions.h"

#include <cstring>

#include "store/Xi.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/OutilsDiscipline.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Discipline.h"

namespace OD = OutilsDiscipline;

namespace Sanctions_detail {
namespace SA = DispositionSanction;

// Each column gives its memory offset, then its image offset and size. A text takes one length
// byte more than its size: Commentaire at 52 with 255 characters ends at 52 + 1 + 255 = 308, where
// LettreType starts. The 2 bytes copied at 316 take in EtatEnvoi at 317 too.
TypeDescriptionTable DescriptionSanction() {
  TypeDescriptionTable d{
      "TableSanction",
      NumeroTable::Sanction,
      0x8D,
      SA::Taille,
      320,
      {{OD::G::Copie, SA::Date, 8, 8},
       {OD::G::Lien, SA::Objet, 16, 4, NumeroTable::ObjetDossier},
       {OD::G::Lien, SA::Nature, 20, 4, NumeroTable::NatureSanction},
       {OD::G::Lien, SA::Eleve, 24, 4, NumeroTable::Eleve},
       {OD::G::Lien, SA::Agent, 28, 4, NumeroTable::Agent},
       {OD::G::Copie, SA::DateDebut, 32, 8},
       {OD::G::Copie, SA::DateFin, 40, 8},
       {OD::G::Lien, SA::Duree, 48, 4, NumeroTable::DureeSanction},
       {OD::G::Texte, SA::Commentaire, 52, 255},
       {OD::G::Lien, SA::LettreType, 308, 4, NumeroTable::LettreType},
       {OD::G::Lien, SA::SMSType, 312, 4, NumeroTable::SMSType},
       {OD::G::Copie, SA::NombreCourriers, 316, 2}},
      // 2 date; 3 pupil, date; 4 pupil, nature.
      {{false, {{SA::Date, 8, &ComparaisonDates}}},
       {false, {{SA::Eleve, 4, &ComparaisonEntiersLongs}, {SA::Date, 8, &ComparaisonDates}}},
       {false, {{SA::Eleve, 4, &ComparaisonEntiersLongs}, {SA::Nature, 4, &ComparaisonEntiersLongs}}}}};
  d.PositionsSurPileXi = true;
  return d;
}

}  // namespace Sanctions_detail

using namespace Sanctions_detail;

TUniteSanction UniteSanction(DescriptionSanction());
TypeFiltreSanction FiltreSanction;

// The file image carries the ident at 4; its first word is not significant.
bool TUniteSanction::VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) {
  // The base conversion runs first because the shift below moves the word it left at 0. Mode 2
  // keeps the base layout; in other modes an image starting with 1234 ends with 0 at 0 and 1234 at
  // 4.
  if (!TUniteTable::VersEnregistrementFichier(aEnregistrement, aImage, aTag, aMode)) return false;
  if (aMode == 2) return true;
  std::memmove(aImage + 4, aImage, 4);
  std::memset(aImage, 0, 4);
  return true;
}

void TUniteSanction::CascadeSuppression() {
  const uint8_t lSansCascade = SansCascade;
  SupprimerElementsDeCible(GenreElementDossier::Sanction, XiNumeroCourant(Handle()), lSansCascade);
}

// The option travels in the member because CascadeSuppression takes no argument. A null pointer
// counts as 0, and the reset keeps one call's option from reaching the next deletion.
bool SupprimerSanction(const uint8_t* aSansCascade) {
  UniteSanction.SansCascade = aSansCascade ? *aSansCascade : 0;
  UniteSanction.Supprimer(CM_SUPPRIMER_SANCTION);
  UniteSanction.SansCascade = 0;
  return false;
}

// Key 3 begins with the pupil, so the pupil alone selects the records. The numbers are collected
// before the first callback, which may therefore move the table. The result is the last callback's
// answer, or false when none ran.
bool PourChaqueSanctionDEleve(TypeRappelTable aRappel, void* aDonnees) {
  if (!UniteSanction.Existe()) return false;
  bool r = false;
  UniteSanction.EmpilerPosition();
  for (uint32_t n : UniteSanction.NumerosAvecCle(3, {{DispositionSanction::Eleve, 4, UniteEleve.NumeroCourant()}}))
    if (UniteSanction.AllerA(n)) r = aRappel(aDonnees);
  UniteSanction.DepilerPosition();
  return r;
}

// The position is not restored, even when the answer is false; a caller that needs it must save it
// first.
bool SanctionEnCoursALaDate(uint8_t aGenre, TDateTime aDate) {
  namespace SA = DispositionSanction;
  if (!UniteSanction.Existe()) return false;
  for (uint32_t n : UniteSanction.NumerosAvecCle(4, {{SA::Eleve, 4, UniteEleve.NumeroCourant()}})) {
    if (!UniteSanction.AllerA(n)) continue;
    if (GenreNatureSanction(UniteSanction.Valeur32(SA::Nature)) != aGenre) continue;
    const TDateTime d = OD::LireDouble(UniteSanction.Enregistrement() + SA::DateDebut);
    const TDateTime f = OD::LireDouble(UniteSanction.Enregistrement() + SA::DateFin);
    bool lCouvre = false;
    // Kind 3 ignores the end date, while kind 4 needs both dates set. With start 100, end 0 and
    // date 150, kind 3 covers and kinds 2 and 4 do not. Bounds are inclusive, but the time of day
    // counts: an end of 200.0 does not cover 200.5.
    switch (aGenre) {
      case 2:
        lCouvre = d <= aDate && aDate <= f;
        break;
      case 3:
        lCouvre = d > 0 && aDate >= d;
        break;
      case 4:
        lCouvre = d > 0 && aDate >= d && f > 0 && aDate <= f;
        break;
      default:
        break;
    }
    if (lCouvre) return true;
  }
  return false;
}

void LibererFiltreSanction() {
  for (TypeLongSet& e : FiltreSanction.Ensembles) LongSetLiberer(e);
  FiltreSanction = {};
}

std::string TexteSanctionsDeListe(const std::vector<uint32_t>& aListe) {
  namespace SA = DispositionSanction;
  std::string r;
  for (uint32_t n : aListe)
    OD::Sur(UniteSanction, n, [&] {
      const uint8_t* e = UniteSanction.Enregistrement();
      // The escape is the Latin-1 byte for "à", so this text is not UTF-8. The space after it also
      // ends the escape; a hex digit there would be read as part of it.
      r += "De " + OD::TexteDate(OD::LireDouble(e + SA::DateDebut)) + " \xE0 " +
           OD::TexteDate(OD::LireDouble(e + SA::DateFin)) + "\r\n";
    });
  return r;
}

std::string ChampPublipostageSanction(int32_t aChamp, uint32_t aSanction) {
  namespace SA = DispositionSanction;
  std::string r;
  OD::Sur(UniteSanction, aSanction, [&] {
    const uint8_t* e = UniteSanction.Enregistrement();
    const TDateTime d = OD::LireDouble(e + SA::DateDebut), f = OD::LireDouble(e + SA::DateFin);
    uint32_t lAgent = UniteSanction.Valeur32(SA::Agent);
    switch (aChamp) {
      case 56:
        r = OD::TexteDate(OD::LireDouble(e + SA::Date));
        break;
      case 57:
        // Without both dates the field stays empty. The "le" form needs equal values, time of day
        // included.
        if (d != 0 && f != 0)
          r = d != f ? "du " + DateToStr(d) + " au " + DateToStr(f) + " inclus" : "le " + DateToStr(d);
        break;
      case 58:
        r = OD::TexteDate(d);
        break;
      case 59:
        r = OD::TexteDate(f);
        break;
      case 60:
        OD::Sur(UniteDureeSanction, UniteSanction.Valeur32(SA::Duree), [&] { LibelleDureeSanction(r); });
        break;
      case 61:
        OD::Sur(UniteAgent, lAgent, [&] {
          const uint8_t g = UniteAgent.Octet(DispositionAgent::Genre);
          r = g == 6 ? UniteAgent.Texte(DispositionAgent::Nom, 25) : LibelleGenreAgent(g);
        });
        break;
      case 62:
        OD::Sur(UniteAgent, lAgent, [&] { r = UniteAgent.Texte(DispositionAgent::Nom, 25); });
        break;
      case 63:
        OD::Sur(UniteObjetDossier, UniteSanction.Valeur32(SA::Objet),
                [&] { r = UniteObjetDossier.Texte(DispositionObjetDossier::Libelle, 40); });
        break;
      case 64: {
        std::string c = UniteSanction.Texte(SA::Commentaire, 255);
        for (size_t p; (p = c.find("\r\n")) != std::string::npos;) c.replace(p, 2, " ");
        r = c;
        break;
      }
      default:
        break;
    }
  });
  return r;
}
