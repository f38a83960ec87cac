/*
 * Builds the lists of groups and users shown for administration and carries out the edits,
 * creations, deletions and drops made on them. Rows refer to table records by 1-based number, so
 * the lists are rebuilt after a change. An edit checks the input, changes a copy of the record,
 * sends it as a request and rebuilds the lists once it is accepted. A drop takes two steps:
 * DeposerLigne decides what it means without changing anything, then ExecuterDepot carries out the
 * chosen action. Several table requests work on the current record, so the code moves the table
 * position and restores it around them.
 */
#include "users/EcnAdmin.h"

#include <algorithm>

#include "link/MotDePasse.h"
#include "link/ProfilServeur.h"
#include "link/Utilisateurs.h"
#include "platform/Cp1252.h"
#include "store/Traduction.h"
#include "users/Droits.h"

namespace EcnAdmin_detail {

// Shared by the whole screen. Rows hold record numbers, not pointers or idents, so they are stale
// as soon as a table gains, loses or reorders records, until ConstruireListesAdministration runs.
TListesAdministration listes;

// Number 1 is index 0; 0, negative numbers and numbers past the end give null, as does a missing
// table. The pointer goes into the table's vector, so do not keep it across a request that can add
// or remove records.
TypeEnregistrementUtilisateur* Utilisateur(int32_t aNumero) {
  if (!TableUtilisateurs || aNumero < 1 || aNumero > static_cast<int32_t>(TableUtilisateurs->Nombre())) return nullptr;
  return &TableUtilisateurs->enregistrements[static_cast<size_t>(aNumero - 1)];
}

TypeEnregistrementGroupeUtilisateurs* Groupe(int32_t aNumero) {
  if (!TableGroupesUtilisateurs || aNumero < 1 || aNumero > static_cast<int32_t>(TableGroupesUtilisateurs->Nombre()))
    return nullptr;
  return &TableGroupesUtilisateurs->enregistrements[static_cast<size_t>(aNumero - 1)];
}

// Turns a lasting ident back into a record number after the table may have moved. 0 means not
// found, and Groupe refuses 0.
int32_t NumeroGroupeParIdent(int32_t aIdent) {
  if (!TableGroupesUtilisateurs) return 0;
  for (size_t i = 0; i < TableGroupesUtilisateurs->Nombre(); ++i)
    if (TableGroupesUtilisateurs->enregistrements[i].Ident == aIdent) return static_cast<int32_t>(i + 1);
  return 0;
}

int32_t NumeroUtilisateurParIdent(int32_t aIdent) {
  if (!TableUtilisateurs) return 0;
  for (size_t i = 0; i < TableUtilisateurs->Nombre(); ++i)
    if (TableUtilisateurs->enregistrements[i].Ident == aIdent) return static_cast<int32_t>(i + 1);
  return 0;
}

// Position (1-based) of each record in the order of a key compared without case, then record number.
template <class T, class Cle>
std::vector<int32_t> Ordres(const std::vector<T>& aEnreg, Cle aCle) {
  std::vector<int32_t> numeros(aEnreg.size());
  for (size_t i = 0; i < numeros.size(); ++i) numeros[i] = static_cast<int32_t>(i);
  // The sort is stable over numbers that start in record order, so equal keys stay in record
  // order.
  std::stable_sort(numeros.begin(), numeros.end(),
                   [&](int32_t a, int32_t b) { return AnsiCompareText(aCle(aEnreg[a]), aCle(aEnreg[b])) < 0; });
  std::vector<int32_t> ordre(aEnreg.size());
  // Inverts the permutation, from "record at position p" to "position of the record". For the keys
  // B, a, C the sorted numbers are 1, 0, 2 and the result is 2, 1, 3.
  for (size_t p = 0; p < numeros.size(); ++p) ordre[static_cast<size_t>(numeros[p])] = static_cast<int32_t>(p + 1);
  return ordre;
}

std::string Cle(const char* aCle) { return TraduireCle(aCle); }
std::string Cite(const std::string& aTexte) { return " '" + aTexte + "'"; }

// aGarder is true where typing something else can succeed, such as a text that is too short or a
// name already taken. It is false for a missing or protected record. The message is empty when
// there is nothing to tell the user.
TResultatAdmin Refus(std::string aMessage, bool aGarder) {
  TResultatAdmin r;
  r.message = std::move(aMessage);
  r.garderSaisie = aGarder;
  return r;
}

TResultatAdmin Fait() {
  TResultatAdmin r;
  r.ok = true;
  return r;
}

// Sends a changed copy of a user: the local record changes when the server's order comes.
bool EnvoyerUtilisateur(const TypeEnregistrementUtilisateur& aCopie) { return DemanderModificationUtilisateur(aCopie); }

}  // namespace EcnAdmin_detail

using namespace EcnAdmin_detail;

// Kinds 0 and 1 share the modification list, and any value above 2 counts as consultation. The
// result is a list number starting at 1, so callers subtract 1 to index the lists.
int ListeDuGenre(uint8_t aGenre) {
  if (aGenre <= 1) return ListeModification;
  if (aGenre == 2) return ListeAutreAcces;
  return ListeConsultation;
}

// Gives the shared lists themselves, not a copy. References to rows do not survive the next
// rebuild, which most edits trigger.
TListesAdministration& ListesAdministration() { return listes; }

void LibererListesAdministration() {
  for (auto& l : listes) l.clear();
}

// The context in which users are assigned to groups here. Looking up, creating and changing an
// assignment must use the same ident, or a user would be listed under another group than the one
// just chosen.
int32_t ProfilAdministration() { return ChercherIdentProfilServeur("Bidon"); }

// Clears first, so a missing table leaves empty lists instead of old rows. Group rows are added
// before the user rows, but the final sort alone decides the order. The current records of both
// tables are the same on return as on entry.
void ConstruireListesAdministration() {
  LibererListesAdministration();
  if (!TableGroupesUtilisateurs || !TableUtilisateurs) return;
  const auto& groupes = TableGroupesUtilisateurs->enregistrements;
  const auto& utilisateurs = TableUtilisateurs->enregistrements;
  const std::vector<int32_t> ordreGroupes = Ordres(groupes, [](const auto& g) { return g.Nom.Vue(); });
  const std::vector<int32_t> ordreCodes = Ordres(utilisateurs, [](const auto& u) { return u.Code.Vue(); });
  for (size_t i = 0; i < groupes.size(); ++i) {
    TypeLigneAdministration l;
    // On a group row both numbers designate the group itself; on a user row Groupe is the owning
    // group and Enregistrement the user.
    l.Groupe = l.Enregistrement = static_cast<int32_t>(i + 1);
    l.OrdreGroupe = l.OrdreLigne = ordreGroupes[i];
    listes[static_cast<size_t>(ListeDuGenre(groupes[i].Genre) - 1)].push_back(l);
  }
  // TrouverGroupeUtilisateur leaves the group it finds as the current record, so the loop below
  // moves the tables. The callers' positions are kept here and put back after it.
  const int posUtilisateurs = TableUtilisateurs->Position();
  const int posGroupes = TableGroupesUtilisateurs->Position();
  const int32_t profil = ProfilAdministration();
  for (size_t i = 0; i < utilisateurs.size(); ++i) {
    const std::string_view code = utilisateurs[i].Code.Vue();
    if (code == "INV" || code == "ENT") continue;
    // A user without a group for the context is not listed.
    if (!TrouverGroupeUtilisateur(utilisateurs[i].Ident, profil)) continue;
    // Position counts from 0 and rows count from 1. This must be read right after the successful
    // lookup, before anything else moves the groups table.
    const int32_t g = TableGroupesUtilisateurs->Position() + 1;
    TypeLigneAdministration l;
    l.Groupe = g;
    l.OrdreGroupe = ordreGroupes[static_cast<size_t>(g - 1)];
    l.Enregistrement = static_cast<int32_t>(i + 1);
    l.OrdreLigne = ordreCodes[i];
    l.TypeLigne = 1;
    // A user goes into the list of the group's kind, so changing a group from kind 1 to 3 moves
    // its users along with it at the next rebuild.
    listes[static_cast<size_t>(ListeDuGenre(groupes[static_cast<size_t>(g - 1)].Genre) - 1)].push_back(l);
  }
  TableUtilisateurs->Restaurer(posUtilisateurs);
  TableGroupesUtilisateurs->Restaurer(posGroupes);
  for (auto& liste : listes)
    std::sort(liste.begin(), liste.end(), [](const auto& a, const auto& b) {
      // OrdreGroupe comes before TypeLigne, which keeps each group together with its own users.
      // Within a group the users follow the order of their codes.
      return std::tie(a.Constante, a.OrdreGroupe, a.TypeLigne, a.OrdreLigne) <
             std::tie(b.Constante, b.OrdreGroupe, b.TypeLigne, b.OrdreLigne);
    });
}

std::string CodeUtilisateurAdmin(int32_t aUtilisateur) {
  const auto* u = Utilisateur(aUtilisateur);
  return u ? std::string(u->Code.Vue()) : std::string();
}
std::string NomUtilisateurAdmin(int32_t aUtilisateur) {
  const auto* u = Utilisateur(aUtilisateur);
  return u ? std::string(u->Nom.Vue()) : std::string();
}
std::string NomGroupeAdmin(int32_t aGroupe) {
  const auto* g = Groupe(aGroupe);
  return g ? std::string(g->Nom.Vue()) : std::string();
}
// A number without a group reads as kind 3, so a caller that must know whether the group exists
// has to test it separately, as ExecuterDepot does.
uint8_t GenreGroupeAdmin(int32_t aGroupe) {
  const auto* g = Groupe(aGroupe);
  return g ? g->Genre : 3;
}

// One star per character up to 12, the length at which ModifierMotDePasseAdmin cuts. No user, no
// password object and the explicit "no password" state all give an empty text.
std::string EtoilesMotDePasse(int32_t aUtilisateur) {
  const auto* u = Utilisateur(aUtilisateur);
  if (!u || !u->MotDePasse || u->MotDePasse->EstSansMotDePasse()) return std::string();
  return std::string(std::min<size_t>(u->MotDePasse->GetTexte().size(), 12), '*');
}

// An empty result means the edit may go ahead. It is also empty for an unknown user, so
// ModifierCodeUtilisateurAdmin tests the record first.
std::string RefusEditionCode(int32_t aUtilisateur) {
  const auto* u = Utilisateur(aUtilisateur);
  if (u && u->Code.Vue() == "SPR") return Cle("EcnAdminModifCodeUtilImpossible") + Cite(std::string(u->Nom.Vue()));
  return std::string();
}

std::string RefusEditionNom(int32_t aUtilisateur) {
  const auto* u = Utilisateur(aUtilisateur);
  if (u && u->Code.Vue() == "SPR") return Cle("EcnAdminModifNomUtilImpossible") + Cite(std::string(u->Nom.Vue()));
  return std::string();
}

// Tests the record number, not the ident or the kind: the first group of the table keeps its name.
std::string RefusEditionNomGroupe(int32_t aGroupe) {
  if (aGroupe == 1) return Cle("EcnAdminModifImpossibleNomGroupe") + Cite(NomGroupeAdmin(aGroupe));
  return std::string();
}

TResultatAdmin ModifierCodeUtilisateurAdmin(int32_t aUtilisateur, const std::string& aTexte) {
  const auto* u = Utilisateur(aUtilisateur);
  if (!u) return Refus(std::string(), false);
  if (std::string refus = RefusEditionCode(aUtilisateur); !refus.empty()) return Refus(refus, false);
  // The cut to three comes before the spaces are removed, so "a bcd" becomes "A B" and then "AB";
  // the later letters do not move up.
  std::string code = UpperCase(aTexte).substr(0, 3);
  code.erase(std::remove(code.begin(), code.end(), ' '), code.end());
  // Tested after the clean-up, so one letter surrounded by spaces is refused too.
  if (code.size() < 2) return Refus(Cle("EcnAdminLoginDeuxCaracteresObligatoires"), true);
  TypeEnregistrementUtilisateur copie = *u;
  copie.Code = code;
  // The login always follows the code; changing one without the other here would separate them.
  copie.Login = code;
  if (!EnvoyerUtilisateur(copie)) return Refus(Cle("EcnAdminLoginDejaExistant"), true);
  ConstruireListesAdministration();
  return Fait();
}

TResultatAdmin ModifierNomUtilisateurAdmin(int32_t aUtilisateur, const std::string& aTexte) {
  const auto* u = Utilisateur(aUtilisateur);
  if (!u) return Refus(std::string(), false);
  if (std::string refus = RefusEditionNom(aUtilisateur); !refus.empty()) return Refus(refus, false);
  TypeEnregistrementUtilisateur copie = *u;
  // Trimmed before the cut, so leading spaces do not use up the 32 characters. Unlike a group
  // name, an empty name is not refused here.
  copie.Nom = Trim(aTexte).substr(0, 32);
  if (!EnvoyerUtilisateur(copie)) return Refus(Cle("EcnAdminLoginDejaExistant"), true);
  ConstruireListesAdministration();
  return Fait();
}

TResultatAdmin ModifierMotDePasseAdmin(int32_t aUtilisateur, const std::string& aTexte) {
  const auto* u = Utilisateur(aUtilisateur);
  if (!u) return Refus(std::string(), false);
  if (aTexte.empty()) return Refus(Cle("EcnAdminSaisieMotDePasseObligatoire"), true);
  // The length is that of the typed text, before the cut to 12, and the entry is kept so it can be
  // completed.
  if (aTexte.size() < 8)
    return Refus(Cle("EcnAdminModifMotDePassePasAssezDeCaracteres1") + " 8 " +
                     Cle("EcnAdminModifMotDePassePasAssezDeCaracteres2"),
                 true);
  if (u->Code.Vue() == "INV") return Refus(Cle("EcnAdminModifMotDePasseImpossible"), false);
  TypeEnregistrementUtilisateur copie = *u;
  // Upper case, then the first 12 characters: "motdepasse-long" is stored as "MOTDEPASSE-L". A new
  // object is needed because the copied record shares its password pointer with the local one;
  // changing the object in place would alter the local record before the server's order.
  copie.MotDePasse = std::make_shared<TMotDePasse>(UpperCase(aTexte).substr(0, 12));
  if (!EnvoyerUtilisateur(copie)) return Refus(std::string(), false);
  ConstruireListesAdministration();
  return Fait();
}

TResultatAdmin ModifierNomGroupeAdmin(int32_t aGroupe, const std::string& aTexte) {
  const auto* g = Groupe(aGroupe);
  if (!g) return Refus(std::string(), false);
  if (std::string refus = RefusEditionNomGroupe(aGroupe); !refus.empty()) return Refus(refus, false);
  const std::string nom = Trim(aTexte).substr(0, 32);
  // Tested after trimming, so a name made of spaces counts as empty.
  if (nom.empty()) return Refus(Cle("EcnAdminGroupeNonVide"), true);
  TypeEnregistrementGroupeUtilisateurs copie = *g;
  copie.Nom = nom;
  if (!DemanderModificationGroupe(copie)) return Refus(Cle("EcnAdminGroupeDejaExistant"), true);
  ConstruireListesAdministration();
  return Fait();
}

// Returns the record number of the new user, or 0 when the group does not exist or the creation is
// refused.
int32_t CreerUtilisateurDansGroupe(int32_t aGroupe) {
  const auto* g = Groupe(aGroupe);
  if (!g) return 0;
  const int32_t identGroupe = g->Ident;
  if (!DemanderCreationUtilisateur("")) return 0;
  // Relies on the creation leaving the new user as the current record. The ident is kept because
  // the record number may differ once the assignment and the rebuild are done.
  const int32_t ident = TableUtilisateurs->Courant().Ident;
  // The rebuild lists only users for whom a group is found in this context, so the assignment has
  // to come before it.
  AffecterUtilisateur(ident, identGroupe, ProfilAdministration());
  ConstruireListesAdministration();
  return NumeroUtilisateurParIdent(ident);
}

// The group is first created with its default kind, then changed by a second request when the
// target list needs another kind. For the modification list the group stays as created.
int32_t CreerGroupeAdmin(int aListe) {
  if (!DemanderCreationGroupe("")) return 0;
  const int32_t ident = TableGroupesUtilisateurs->Courant().Ident;
  if (aListe == ListeConsultation || aListe == ListeAutreAcces) {
    TypeEnregistrementGroupeUtilisateurs g = TableGroupesUtilisateurs->Courant();
    if (aListe == ListeConsultation) {
      g.Genre = 3;
      // Bit 102 is the boolean field 52, which belongs to the consultation mask; a new
      // consultation group starts without it.
      g.DefinirDroit(102, false);
    } else {
      g.Genre = 2;
      // Bits 24 and 120, fields 31 and 76, both belong to the mask of kind 2, so the new group
      // starts with some rights that its kind can use.
      g.DefinirDroit(24, true);
      g.DefinirDroit(120, true);
    }
    DemanderModificationGroupe(g);
  }
  ConstruireListesAdministration();
  return NumeroGroupeParIdent(ident);
}

bool SupprimerUtilisateurAdmin(int32_t aUtilisateur) {
  const auto* u = Utilisateur(aUtilisateur);
  if (!u) return false;
  const int pos = TableUtilisateurs->Position();
  // The deletion request takes no argument and works on the current user, so the table is moved
  // there first. Position is 0-based, hence the - 1.
  TableUtilisateurs->Restaurer(aUtilisateur - 1);
  const bool ok = DemanderSuppressionUtilisateur();
  // One record fewer may put the old position past the end: with 5 users and position 4, a
  // deletion leaves 4 users and position 3 is restored. An emptied table gives -1.
  TableUtilisateurs->Restaurer(std::min<int>(pos, static_cast<int>(TableUtilisateurs->Nombre()) - 1));
  ConstruireListesAdministration();
  return ok;
}

bool SupprimerGroupeAdmin(int32_t aGroupe) {
  if (!Groupe(aGroupe)) return false;
  const int pos = TableGroupesUtilisateurs->Position();
  // Same steps as for a user: DemanderSuppressionGroupe acts on the current group, and the old
  // position is limited to the new last record afterwards.
  TableGroupesUtilisateurs->Restaurer(aGroupe - 1);
  const bool ok = DemanderSuppressionGroupe();
  TableGroupesUtilisateurs->Restaurer(std::min<int>(pos, static_cast<int>(TableGroupesUtilisateurs->Nombre()) - 1));
  ConstruireListesAdministration();
  return ok;
}

// Works out the effect of a drop and changes nothing, so it can be called before the user
// confirms. A plain return of d, with genre and action untouched, means the drop has no effect.
// Otherwise it holds a refusal with its message, or a question with the action for ExecuterDepot.
TDepot DeposerLigne(const TypeLigneAdministration& aLigne, int aListeCible, int32_t aGroupeCible) {
  TDepot d;
  d.enregistrement = aLigne.Enregistrement;
  const bool surListe = aListeCible == ListeModification || aListeCible == ListeConsultation;
  if (aLigne.TypeLigne == 1) {
    const auto* u = Utilisateur(aLigne.Enregistrement);
    if (!u) return d;
    const std::string nom(u->Nom.Vue());
    if (surListe && aGroupeCible > 0) {
      if (aGroupeCible == aLigne.Groupe) return d;
      // Set ahead for the two refusals that follow; it becomes Question only once both tests are
      // passed.
      d.genre = TDepot::Refus;
      if (u->Code.Vue() == "SPR") {
        d.message = Cle("EcnAdminImpossibleDeplacerUtilisateur") + Cite(nom);
        return d;
      }
      // A group of kind 0 takes no user by drop, just as SPR cannot leave its group.
      if (GenreGroupeAdmin(aGroupeCible) == 0) {
        d.message = Cle("EcnAdminImpossibleDeplacerUtilisateur") + Cite(nom) + " " +
                    Cle("EcnAdminImpossibleDeplacerUtilisateurVersLeGroupe") + Cite(NomGroupeAdmin(aGroupeCible));
        return d;
      }
      d.genre = TDepot::Question;
      d.message = Cle("EcnAdminVoulezVousDeplacerUtilisateur") + Cite(nom) + " " +
                  Cle("EcnAdminVoulezVousDeplacerUtilisateurDuGroupe") + Cite(NomGroupeAdmin(aLigne.Groupe)) + " " +
                  Cle("EcnAdminVoulezVousDeplacerUtilisateurVersLeGroupe") + Cite(NomGroupeAdmin(aGroupeCible)) + " ?";
      d.action = TDepot::Affecter;
      d.cible = aGroupeCible;
      return d;
    }
    if (surListe) return d;
    d.genre = TDepot::Refus;
    if (u->Code.Vue() == "SPR" || u->Code.Vue() == "INV") {
      d.message = Cle("EcnAdminImpossibleSupprimerUtilisateur") + Cite(nom);
      return d;
    }
    d.genre = TDepot::Question;
    d.message = Cle("EcnAdminVoulezVousSupprimerUtilisateur") + Cite(nom) + " ?";
    d.action = TDepot::SupprimerUtilisateur;
    return d;
  }
  const uint8_t genre = GenreGroupeAdmin(aLigne.Enregistrement);
  const std::string nom = NomGroupeAdmin(aLigne.Enregistrement);
  if (surListe) {
    // Kind 1 dropped on consultation becomes 3, and kind 2 or 3 dropped on modification becomes 1.
    // Kind 2 or 3 dropped on consultation changes nothing.
    const bool versConsultation = aListeCible == ListeConsultation && genre == 1;
    const bool versModification = aListeCible == ListeModification && genre != 1;
    if (!versConsultation && !versModification) return d;
    // Kind 0 arrives here only from a drop on the modification list, because it differs from 1.
    // Dropped on consultation it has already returned, without a message.
    if (genre == 0) {
      d.genre = TDepot::Refus;
      d.message = Cle("EcnAdminImpossibleDeplacerGroupe") + Cite(nom);
      return d;
    }
    d.genre = TDepot::Question;
    d.message = Cle("EcnAdminVoulezVousAffecterLeGroupe") + " " +
                Cle(versModification ? "EcnAdminEnModification" : "EcnAdminEnConsultation") + " ?";
    d.action = TDepot::ChangerGenre;
    d.genreCible = versModification ? 1 : 3;
    return d;
  }
  // For a group only target 0 leads to deletion; a drop on the remaining list does nothing.
  if (aListeCible != 0) return d;
  if (genre == 0) {
    d.genre = TDepot::Refus;
    d.message = Cle("EcnAdminSuppressionGroupeImpossible") + Cite(nom);
    return d;
  }
  d.genre = TDepot::Question;
  d.message = Cle("EcnAdminVoulezVousSupprimerGroupe") + Cite(nom) + " ?";
  d.action = TDepot::SupprimerGroupe;
  return d;
}

// Runs the action prepared by DeposerLigne, once the question has been accepted. The drop carries
// record numbers, so it must be executed before the tables are reordered; the numbers are checked
// again here, but only for their range.
bool ExecuterDepot(const TDepot& aDepot) {
  bool ok = false;
  switch (aDepot.action) {
    case TDepot::Affecter: {
      const auto* u = Utilisateur(aDepot.enregistrement);
      const auto* g = Groupe(aDepot.cible);
      ok = u && g && AffecterUtilisateur(u->Ident, g->Ident, ProfilAdministration());
      break;
    }
    case TDepot::ChangerGenre: {
      if (!Groupe(aDepot.enregistrement)) break;
      const int pos = TableGroupesUtilisateurs->Position();
      // ModifierGenreGroupe receives just the new kind and applies it to the current group, so the
      // target must be made current and the former position restored.
      TableGroupesUtilisateurs->Restaurer(aDepot.enregistrement - 1);
      ok = ModifierGenreGroupe(aDepot.genreCible);
      TableGroupesUtilisateurs->Restaurer(pos);
      break;
    }
    case TDepot::SupprimerUtilisateur:
      // Both deletions rebuild the lists themselves, so they return directly instead of going
      // through the rebuild below.
      return SupprimerUtilisateurAdmin(aDepot.enregistrement);
    case TDepot::SupprimerGroupe:
      return SupprimerGroupeAdmin(aDepot.enregistrement);
    default:
      return false;
  }
  // Runs after a failed assignment or change of kind too, so the lists match the tables whatever
  // the result.
  ConstruireListesAdministration();
  return ok;
}
