/*
 * Keeps one record per text message, from its preparation to its final status. PreparerSMSEleve
 * creates the records for a pupil's guardians and contacts and copies each into a list;
 * EnregistrerEtatsSMS and EnregistrerEchecSMS later find the records again by identifier and write
 * the statuses. The routines share the current record of UniteSMS and of the person tables, so
 * those that walk or search on behalf of a caller stack the positions first and restore them in
 * reverse order. Lists are filled from element 1.
 */
#include "documents/sms/SMS.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "documents/NumerosDocuments.h"
#include "documents/sms/SMSType.h"
#include "link/CodeTraitement.h"
#include "link/NetXi.h"
#include "platform/ShortString.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"

namespace SMS_detail {
using G = GenreChampImage;
namespace D = DispositionSMS;
constexpr int16_t TableEleve = 32, TableProfesseur = 7, TableMaitreDeStage = 29;

TypeDescriptionTable Description() {
  // Each text field has a length byte before its characters: Message starts at 44 and takes 1 +
  // 160 bytes, so NomDestinataire starts at 205. The identifier's key is 16 bytes long for the
  // same reason.
  return {
      "TableSMS",
      NumeroTableDocuments::SMS,
      0x6C,
      D::Taille,
      D::TailleImage,
      {{G::Texte, D::Identifiant, 4, 15},
       {G::Copie, D::DateCreation, 24, 8},
       {G::Copie, D::GenreDestinataire, 32, 1},
       {G::Lien, D::Destinataire, 36, 4, TableEleve},
       {G::Lien, D::Modele, 40, 4, NumeroTableDocuments::SMSType},
       {G::Texte, D::Message, 44, 160},
       {G::Texte, D::NomDestinataire, 205, 41},
       {G::Texte, D::Telephone, 247, 20},
       {G::Copie, D::Etat, 268, 4},
       {G::Texte, D::TexteEtat, 272, 100},
       {G::Copie, D::DateEtat, 376, 8}},
      {{false, {{D::DateCreation, 8, &ComparaisonEntiers64}}}, {false, {{D::Identifiant, 16, &ComparaisonString}}}}};
}

template <size_t N>
void EcrireTexte(uint8_t* e, uint16_t o, const std::string& t) {
  ShortString<N>(t).Ecrire(e + o);
}

void Signaler(uint8_t* e) {
  int32_t lTag;
  std::memcpy(&lTag, e, 4);
  SignalerModification(1, NumeroTableDocuments::SMS, static_cast<uint32_t>(lTag));
  MarquerBaseModifiee();
}

// Appends one message to the list; false (nothing changed) when the list is full
// or the record could not be made.
bool Ajouter(uint32_t aEleve, uint32_t aModele, const std::string& aMessage, const std::string& aNom,
             const std::string& aTelephone, uint32_t& aNombre, TypeListeSMS& aListe) {
  if (aNombre >= CapaciteListeSMS) return false;
  // The identifier comes from the rank the message will take. aNombre grows only after a
  // successful creation, so a failure leaves no gap in the list and the next attempt uses the same
  // rank.
  const std::string lIdentifiant = IdentifiantSMS(aNombre + 1);
  // PreparerSMSEleve and ContactSMS are still reading these two tables when they call here, so
  // their current records must be the same after the creation.
  UniteResponsable.EmpilerPosition();
  UniteTelephoneEleve.EmpilerPosition();
  const bool lCree = CreerSMS(lIdentifiant, 0, aEleve, Now(), aModele, aMessage, aNom, aTelephone);
  UniteTelephoneEleve.DepilerPosition();
  UniteResponsable.DepilerPosition();
  if (!lCree) return false;
  ++aNombre;
  TypeSMSEnvoi& s = aListe[aNombre];
  // Read back from the record rather than from the arguments, so the list holds the texts as cut
  // to their fields.
  s.Identifiant = UniteSMS.Texte(D::Identifiant, 15);
  s.Telephone = UniteSMS.Texte(D::Telephone, 20);
  s.Message = UniteSMS.Texte(D::Message, 160);
  s.Etat = EtatSMSEnvoye;
  s.TexteEtat.clear();
  s.DateEtat = 0;
  return true;
}

// Serves two uses of ContactSMS: with Noms set it collects names, and Nombre and Liste may be
// null; with Noms null it creates messages, and Message, Nombre and Liste must be valid.
struct TContacts {
  uint32_t Eleve, Modele;
  const std::string* Message;
  uint32_t* Nombre;
  TypeListeSMS* Liste;
  std::array<std::string, MaxDestinatairesSMS>* Noms;
  int32_t* NombreNoms;
};

bool ContactSMS(void* aDonnees) {
  auto* c = static_cast<TContacts*>(aDonnees);
  namespace T = DispositionTelephoneEleve;
  const std::string lNom = UniteTelephoneEleve.Texte(T::Nom, 45);
  const std::pair<uint16_t, uint16_t> lNumeros[] = {{T::SMSPersonnel, T::TelPersonnel}, {T::SMSTravail, T::TelTravail}};
  // The personal and work numbers have separate flags, so a contact with both set yields two
  // entries, and one with neither yields none.
  for (const auto& [lDrapeau, lNumero] : lNumeros) {
    if (UniteTelephoneEleve.Octet(lDrapeau) == 0) continue;
    if (c->Noms) {
      if (*c->NombreNoms < static_cast<int32_t>(MaxDestinatairesSMS))
        (*c->Noms)[(*c->NombreNoms)++] = lNom.substr(0, 41);
    } else {
      const std::string lTelephone = UniteTelephoneEleve.Texte(lNumero, 20);
      Ajouter(c->Eleve, c->Modele, *c->Message, lNom, lTelephone, *c->Nombre, *c->Liste);
    }
  }
  return false;
}
}  // namespace SMS_detail

TUniteSMS::TUniteSMS() : TUniteTable(SMS_detail::Description()) {}
TUniteSMS UniteSMS;

int16_t TUniteSMS::TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const {
  // Only the recipient's link depends on the record: its kind byte selects pupils for 0, teachers
  // for 1 and training supervisors for 3. With another kind, -1 stands for no linked table.
  if (aChamp.OffsetMemoire != DispositionSMS::Destinataire) return aChamp.TableLiee;
  switch (aEnregistrement[DispositionSMS::GenreDestinataire]) {
    case 0:
      return SMS_detail::TableEleve;
    case 1:
      return SMS_detail::TableProfesseur;
    case 3:
      return SMS_detail::TableMaitreDeStage;
    default:
      return -1;
  }
}

std::vector<uint8_t> TUniteSMS::RequeteCreation(const uint8_t* aEnregistrement) {
  std::vector<uint8_t> lImage(DispositionSMS::TailleImage);
  ConstruireImage(aEnregistrement, lImage.data());
  std::vector<uint8_t> r(DispositionSMS::TailleCreation);
  // Bytes 0 to 3 and 20 to 23 of the image are left out: 16 bytes of identifier, then the 384 - 24
  // = 360 bytes from the creation date on, make the 376 of the order.
  std::memcpy(r.data(), lImage.data() + 4, 16);
  std::memcpy(r.data() + 16, lImage.data() + 24, DispositionSMS::TailleImage - 24);
  return r;
}

void ViderEnregistrementSMS(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, DispositionSMS::Taille);
  const int32_t lEtat = EtatSMSEnvoye;
  std::memcpy(aEnregistrement + DispositionSMS::Etat, &lEtat, 4);
}

bool CreerSMS(const std::string& aIdentifiant, uint8_t aGenre, uint32_t aDestinataire, TDateTime aDateCreation,
              uint32_t aModele, const std::string& aMessage, const std::string& aNom, const std::string& aTelephone) {
  namespace D = DispositionSMS;
  uint8_t e[D::Taille];
  ViderEnregistrementSMS(e);
  SMS_detail::EcrireTexte<15>(e, D::Identifiant, aIdentifiant);
  std::memcpy(e + D::DateCreation, &aDateCreation, 8);
  e[D::GenreDestinataire] = aGenre;
  std::memcpy(e + D::Destinataire, &aDestinataire, 4);
  std::memcpy(e + D::Modele, &aModele, 4);
  SMS_detail::EcrireTexte<160>(e, D::Message, aMessage);
  SMS_detail::EcrireTexte<41>(e, D::NomDestinataire, aNom);
  SMS_detail::EcrireTexte<20>(e, D::Telephone, aTelephone);
  return UniteSMS.Creer(CM_CREER_SMS, e);
}

bool ModifierSMSTypeSMS(uint32_t aModele) {
  uint8_t* e = UniteSMS.Enregistrement();
  if (!e) return false;
  uint32_t lIdent = 0;
  if (aModele != 0) {
    if (!UniteSMSType.Existe()) return false;
    UniteSMSType.EmpilerPosition();
    const bool lTrouve = UniteSMSType.AllerA(aModele);
    // Read while the model is still current, before the saved position comes back. The request
    // carries this ident, whereas the local change stores the record number aModele; for 0, which
    // removes the model, both are 0.
    lIdent = UniteSMSType.Ident();
    UniteSMSType.DepilerPosition();
    if (!lTrouve) return false;
  }
  EmpilerCommande(CM_MODIFIER_SMSTYPE_SMS);
  bool lResultat;
  if (LienEstHorsModeExclusif()) {
    lResultat = LienRequete(CM_MODIFIER_SMSTYPE_SMS, UniteSMS.Ident(), 4, &lIdent, false) != 0;
  } else {
    DebuterModificationLocale(true, true);
    std::memcpy(e + DispositionSMS::Modele, &aModele, 4);
    XiModifier(e);
    lResultat = StatutXi == XI_AUCUN;
    if (lResultat) SMS_detail::Signaler(e);
    TerminerModificationLocale(nullptr);
  }
  DepilerCommande();
  return lResultat;
}

bool ModifierEtatSMS(int32_t aEtat, const std::string& aTexteEtat, TDateTime aDateEtat) {
  namespace D = DispositionSMS;
  uint8_t* e = UniteSMS.Enregistrement();
  if (!e) return false;
  EmpilerCommande(CM_MODIFIER_ETAT_SMS);
  bool lResultat;
  if (LienEstHorsModeExclusif()) {
    uint8_t p[D::TailleEtat] = {};
    std::memcpy(p, &aEtat, 4);
    SMS_detail::EcrireTexte<100>(p, 4, aTexteEtat);
    // The date stands at 112 in the request, after the status (4 bytes), the text (1 + 100) and
    // padding. In the record it lies 376 - 268 = 108 bytes after the status, so the record's bytes
    // cannot be sent as they are.
    std::memcpy(p + 112, &aDateEtat, 8);
    lResultat = LienRequete(CM_MODIFIER_ETAT_SMS, UniteSMS.Ident(), sizeof p, p, false) != 0;
  } else {
    DebuterModificationLocale(true, true);
    std::memcpy(e + D::Etat, &aEtat, 4);
    SMS_detail::EcrireTexte<100>(e, D::TexteEtat, aTexteEtat);
    std::memcpy(e + D::DateEtat, &aDateEtat, 8);
    XiModifier(e);
    lResultat = StatutXi == XI_AUCUN;
    if (lResultat) SMS_detail::Signaler(e);
    TerminerModificationLocale(nullptr);
  }
  DepilerCommande();
  return lResultat;
}

void SupprimerSMS() {
  if (UniteSMS.Existe()) UniteSMS.Supprimer(CM_SUPPRIMER_SMS);
}

bool TrouverSMSParIdentifiant(const std::string& aIdentifiant) {
  uint8_t* e = UniteSMS.Enregistrement();
  if (!e) return false;
  // The unit's own buffer carries the search key, so the contents it held are lost; callers that
  // still need the current record stack the position first.
  UniteSMS.ViderEnregistrement();
  SMS_detail::EcrireTexte<15>(e, DispositionSMS::Identifiant, aIdentifiant);
  XiChercher(e, 3);
  return StatutXi == XI_TROUVE;
}

bool PreparerSMSEleve(uint32_t aEleve, uint32_t aModele, const std::string& aMessage, uint32_t& aNombre,
                      TypeListeSMS& aListe) {
  // The list may already hold messages from earlier calls, so the result tells whether it has any,
  // not whether this pupil added one.
  if (!UniteEleve.Existe()) return aNombre > 0;
  UniteEleve.EmpilerPosition();
  UniteResponsable.EmpilerPosition();
  UniteTelephoneEleve.EmpilerPosition();
  if (UniteEleve.AllerA(aEleve)) {
    const uint32_t lResponsable = UniteEleve.Valeur32(DispositionEleve::Responsable);
    if (lResponsable != 0 && UniteResponsable.AllerA(lResponsable)) {
      for (int32_t n = 1; n <= 2; ++n) {
        std::string lPortable, lNom;
        PortableResponsable(n, lPortable);
        // Each guardian person must pass all three tests. The last one keeps a mobile shared with
        // the first person from receiving the same text twice.
        if (AutorisationSMSResponsable(n) == 0 || !NumeroTelephoneValide(lPortable) ||
            PortablePartageAvecResponsable1(n))
          continue;
        LibellePersonneResponsable(true, n, false, lNom, false);
        SMS_detail::Ajouter(aEleve, aModele, aMessage, lNom, lPortable, aNombre, aListe);
      }
    }
    if (UniteTelephoneEleve.Existe()) {
      // The null Noms puts ContactSMS in its message mode; it appends to the same list and count
      // as the guardians above, so contacts come after them.
      SMS_detail::TContacts c{aEleve, aModele, &aMessage, &aNombre, &aListe, nullptr, nullptr};
      UniteTelephoneEleve.PourChaqueAvecCle(2, {{DispositionTelephoneEleve::Eleve, 4, aEleve}}, &SMS_detail::ContactSMS,
                                            &c);
    }
  }
  UniteTelephoneEleve.DepilerPosition();
  UniteResponsable.DepilerPosition();
  UniteEleve.DepilerPosition();
  return aNombre > 0;
}

void EnregistrerEtatsSMS(uint32_t aNombre, const TypeListeSMS& aListe) {
  if (!UniteSMS.Existe()) return;
  aNombre = std::min(aNombre, CapaciteListeSMS);
  UniteSMS.EmpilerPosition();
  for (uint32_t i = 1; i <= aNombre; ++i) {
    const TypeSMSEnvoi& s = aListe[i];
    bool lTrouve = TrouverSMSParIdentifiant(s.Identifiant);
    // A message without a record gets one from what the list knows: no recipient, model or name,
    // and a date drawn from the identifier. The status then goes to the current record, whether
    // found or new.
    if (!lTrouve)
      lTrouve = CreerSMS(s.Identifiant, 0, 0, DateIdentifiantSMS(s.Identifiant), 0, s.Message, "", s.Telephone);
    if (lTrouve) ModifierEtatSMS(s.Etat, s.TexteEtat, s.DateEtat);
  }
  UniteSMS.DepilerPosition();
}

void SupprimerSMSListe(uint32_t aNombre, const TypeListeSMS& aListe) {
  if (!UniteSMS.Existe()) return;
  aNombre = std::min(aNombre, CapaciteListeSMS);
  UniteSMS.EmpilerPosition();
  for (uint32_t i = 1; i <= aNombre; ++i)
    if (TrouverSMSParIdentifiant(aListe[i].Identifiant)) SupprimerSMS();
  UniteSMS.DepilerPosition();
}

void EnregistrerEchecSMS(uint32_t aNombre, const TypeListeSMS& aListe) {
  aNombre = std::min(aNombre, CapaciteListeSMS);
  // Works on a copy, so the caller's list keeps its statuses. A message already rejected keeps its
  // own reason but takes the new date.
  auto lEchecs = std::make_unique<TypeListeSMS>();
  for (uint32_t i = 1; i <= aNombre; ++i) {
    TypeSMSEnvoi s = aListe[i];
    // A status of -1 only says the message went into a request that failed.
    if (s.Etat != EtatSMSRejete) {
      s.Etat = EtatSMSRejete;
      s.TexteEtat = "Echec de l'envoi";
    }
    s.DateEtat = Now();
    (*lEchecs)[i] = std::move(s);
  }
  EnregistrerEtatsSMS(aNombre, *lEchecs);
}

uint32_t NombreSMSEnvoyes(uint32_t aNombre, const TypeListeSMS& aListe) {
  uint32_t n = 0;
  aNombre = std::min(aNombre, CapaciteListeSMS);
  // Ajouter gives this status at once, so a message counts from its preparation until another
  // status replaces it in the list.
  for (uint32_t i = 1; i <= aNombre; ++i)
    if (aListe[i].Etat == EtatSMSEnvoye) ++n;
  return n;
}

void NomsDestinatairesSMSEleve(std::array<std::string, MaxDestinatairesSMS>& aNoms, int32_t& aNombre) {
  aNoms.fill(std::string());
  aNombre = 0;
  if (!UniteEleve.Existe() || XiNumeroCourant(UniteEleve.Handle()) == 0) return;
  const uint32_t lEleve = XiNumeroCourant(UniteEleve.Handle());
  UniteResponsable.EmpilerPosition();
  const uint32_t lResponsable = UniteEleve.Valeur32(DispositionEleve::Responsable);
  if (lResponsable != 0 && UniteResponsable.AllerA(lResponsable)) {
    for (int32_t n = 1; n <= 2; ++n) {
      if (AutorisationSMSResponsable(n) == 0) continue;
      std::string lNom;
      LibelleResponsableEleve(true, n, true, lNom, true);
      // No bound test is needed here: at most two names go into an empty array of 20. ContactSMS,
      // which adds the rest, checks the bound itself.
      aNoms[static_cast<size_t>(aNombre++)] = lNom.substr(0, 41);
    }
  }
  UniteResponsable.DepilerPosition();
  if (UniteTelephoneEleve.Existe()) {
    UniteTelephoneEleve.EmpilerPosition();
    std::string lVide;
    SMS_detail::TContacts c{lEleve, 0, &lVide, nullptr, nullptr, &aNoms, &aNombre};
    UniteTelephoneEleve.PourChaqueAvecCle(2, {{DispositionTelephoneEleve::Eleve, 4, lEleve}}, &SMS_detail::ContactSMS,
                                          &c);
    UniteTelephoneEleve.DepilerPosition();
  }
}
