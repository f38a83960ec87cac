/*
 * Drives the black list and the presence limiter with a hand-moved clock, so blockings of seconds
 * or minutes are crossed without waiting. A scenario builds its object, injects the monotonic
 * clock, sets the limits or applies a security level, sends events, then reads the outcome from
 * EstAutorise, the address records, the reports or the log. The Horloges object is declared before
 * the objects that call it, because their clock functions point back to it. The log tests also put
 * their own collector in the global JournalLien and take it out at the end. Expected numbers
 * follow from the weights and thresholds of the levels, which the first test pins down.
 */
#include "link/BlackListageClientServeur.h"

#include <gtest/gtest.h>

#include <cmath>

#include "link/ConnexionLien.h"
#include "link/VclServeur.h"

namespace BlackListageClientServeur_test_detail {

// Wall clock and monotonic clock moved together by the test.
struct Horloges {
  // Reading at which the wall clock shows debut. The constructor subtracts the same 1000000, so
  // changing one without the other shifts every wall time.
  uint64_t ms = 1000000;
  TDateTime debut = EncodeDate(2026, 12, 14) + EncodeTime(23, 59, 30, 0);
  // The installed function captures this and reads debut at each call, so a test may change debut
  // after construction. The object must stay where it was built.
  Horloges() {
    DefinirHorloge([this] { return debut + double(ms - 1000000) / MSecsParJour; });
  }
  // Removes the global clock function before the object it points to is gone; otherwise a later
  // Now() would read a dead object.
  ~Horloges() { DefinirHorloge(nullptr); }
  // Moves both clocks, since the wall time is computed from ms. Fractions of a millisecond are cut
  // off.
  void Avancer(double secondes) { ms += static_cast<uint64_t>(secondes * 1000); }
  std::function<uint64_t()> Monotone() {
    return [this] { return ms; };
  }
};

// Expected settings of one level, in readable units: the list keeps its durations in days, so the
// test multiplies by SecondesParJour or MinutesParJour before comparing.
struct Niveau {
  int niveau;
  uint32_t seuil;
  int32_t liberation;
  double dureeSecondes;
  double conservationMinutes;
  int32_t echecConnexion;
  int32_t maxSuivis;
};

}  // namespace BlackListageClientServeur_test_detail

using namespace BlackListageClientServeur_test_detail;

TEST(BlackListe, ParametresDesNiveaux) {
  const Niveau niveaux[] = {
      {2, 500, 300, 59, 31, 20, 1000},
      {3, 300, 200, 59, 31, 20, 1000},
      {4, 300, 200, 300, 11, 50, 500},
  };
  for (const Niveau& n : niveaux) {
    TClassBlackListageClientServeur l;
    AppliquerNiveauSecurite(l, n.niveau, false, true, true);
    EXPECT_FALSE(l.GererParInterdiction);
    EXPECT_TRUE(l.InterdireClientRelais && l.InterdireClientWeb);
    EXPECT_FALSE(l.Suspendu);
    EXPECT_EQ(l.SeuilAdresse, n.seuil);
    EXPECT_EQ(l.SeuilIdentite, n.seuil);
    EXPECT_EQ(l.ScoreLiberationAdresse, n.liberation);
    // The duration has been divided into days and is multiplied back, so the comparison allows a
    // few units of rounding in the last place instead of asking for equality.
    EXPECT_DOUBLE_EQ(l.DureeAdresse * SecondesParJour, n.dureeSecondes);
    EXPECT_DOUBLE_EQ(l.DureeConservation * MinutesParJour, n.conservationMinutes);
    EXPECT_EQ(l.NombreMaxSuivis, n.maxSuivis);
    ASSERT_NE(l.Evenement(EvenementConnexion), nullptr);
    EXPECT_EQ(l.Evenement(EvenementConnexion)->PoidsEchec, n.echecConnexion);
    EXPECT_EQ(l.Evenement(EvenementAuthentification)->PoidsSucces, 20);
    EXPECT_EQ(l.Evenement(EvenementAuthentification)->PoidsEchec, 100);
    EXPECT_EQ(l.Evenement(EvenementIdentification)->PoidsEchec, 100);
    EXPECT_EQ(l.Evenement(EvenementEchangeDonnees)->PoidsEchec, 500);
    EXPECT_EQ(l.Evenement(EvenementEchangeDonnees)->Octet2, 1);
  }
  TClassBlackListageClientServeur l;
  AppliquerNiveauSecurite(l, 1, true, false, false);
  EXPECT_TRUE(l.Suspendu);
  // Level 1 suspends the list but still sets a keeping time. It leaves the threshold at 0 and
  // defines no phase on a fresh list.
  EXPECT_DOUBLE_EQ(l.DureeConservation * MinutesParJour, 59);
  EXPECT_EQ(l.SeuilAdresse, 0u);
  EXPECT_EQ(l.Evenement(EvenementConnexion), nullptr);
  // Level 7 does not exist: the three switches follow the call, while Suspendu keeps the true left
  // by level 1.
  AppliquerNiveauSecurite(l, 7, false, true, false);
  EXPECT_TRUE(l.Suspendu);
  EXPECT_FALSE(l.GererParInterdiction);
  EXPECT_TRUE(l.InterdireClientRelais);
}

TEST(BlackListe, ScenarioNiveau3) {
  Horloges h;
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(l, 3, true, false, false);
  const std::string ip = "192.168.1.20";
  // 14 admitted connections stay under 300; the 15th reaches it.
  for (int i = 0; i < 14; ++i) {
    EXPECT_TRUE(l.EstAutorise(ip));
    l.SignalerSuspect(EvenementConnexion, ip, true);
  }
  // 14 failures at 20 each give 280, still under the threshold of 300. The next one makes exactly
  // 300, which is enough: the threshold is reached, not exceeded.
  EXPECT_EQ(l.Adresse(ip)->Score, 280u);
  l.SignalerSuspect(EvenementConnexion, ip, true);
  EXPECT_TRUE(l.Adresse(ip)->Blackliste);
  EXPECT_EQ(l.Adresse(ip)->NbBlacklistages, 1);
  EXPECT_FALSE(l.EstAutorise(ip));
  // A black-listed record ignores further events.
  l.SignalerSuspect(EvenementAuthentification, ip, false);
  // A success would have taken 20 off and left 280; the score stays at 300 because only the
  // passing of time releases a listed address.
  EXPECT_EQ(l.Adresse(ip)->Score, 300u);
  // Released more than 59 s after its last event, with the release score,
  // across midnight.
  h.Avancer(59);
  // Exactly 59 s is still refused. This refused test must not restart the duration either, or the
  // address would not be free about one second later.
  EXPECT_FALSE(l.EstAutorise(ip));
  h.Avancer(1.001);
  EXPECT_TRUE(l.EstAutorise(ip));
  EXPECT_EQ(l.Adresse(ip)->Score, 200u);
  EXPECT_FALSE(l.Adresse(ip)->Blackliste);
  // Success takes weight off, not below 0; a malformed frame black-lists at once.
  for (int i = 0; i < 20; ++i) l.SignalerSuspect(EvenementAuthentification, ip, false);
  // From the release score of 200, ten successes at 20 reach 0 and the other ten must leave it
  // there. The score is unsigned, so a plain subtraction would wrap to a huge value and black-list
  // the address.
  EXPECT_EQ(l.Adresse(ip)->Score, 0u);
  l.SignalerSuspect(EvenementEchangeDonnees, ip, true);
  EXPECT_FALSE(l.EstAutorise(ip));
  // The count of black-listings survives the release: one from the connections, one from the
  // malformed frame, whose 500 passes 300 in a single event.
  EXPECT_EQ(l.Adresse(ip)->NbBlacklistages, 2);
  // Unknown phase: nothing happens.
  l.SignalerSuspect("Inconnue", "10.0.0.1", true);
  EXPECT_EQ(l.Adresse("10.0.0.1"), nullptr);
}

// Level 4 with the identification weight: 100 + 100 = 200 leaves the address free, the third
// failure gives 300 and lists it. The release is then framed by a refusal at 299 s and an
// acceptance at 301 s, around a duration of 300 s.
TEST(BlackListe, TroisEchecsDeCentAvecSeuil300) {
  Horloges h;
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(l, 4, true, false, false);
  for (int i = 0; i < 2; ++i) l.SignalerSuspect(EvenementIdentification, "10.9.9.9", true);
  EXPECT_FALSE(l.Adresse("10.9.9.9")->Blackliste);
  l.SignalerSuspect(EvenementIdentification, "10.9.9.9", true);
  EXPECT_TRUE(l.Adresse("10.9.9.9")->Blackliste);
  EXPECT_EQ(l.Adresse("10.9.9.9")->NbBlacklistages, 1);
  // Level 4 keeps it for 5 minutes.
  h.Avancer(299);
  EXPECT_FALSE(l.EstAutorise("10.9.9.9"));
  h.Avancer(2);
  EXPECT_TRUE(l.EstAutorise("10.9.9.9"));
}

// Without a level SeuilAdresse is 0, so a first failure of weight 25 already reaches it. A level
// must therefore be applied before events are counted for real.
TEST(BlackListe, AvantNiveauLePremierEvenementBlackListe) {
  Horloges h;
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  l.DefinirEvenement(EvenementConnexion, 0, 0, 25, 1);
  l.SignalerSuspect(EvenementConnexion, "1.2.3.4", true);
  EXPECT_FALSE(l.EstAutorise("1.2.3.4"));
}

TEST(BlackListe, SuspenduEtPrivilegiees) {
  Horloges h;
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(l, 3, true, false, false);
  l.AjouterPlage("10.0.0.1", "10.0.0.9", LA_Privilegiees);
  l.SignalerSuspect(EvenementEchangeDonnees, "10.0.0.5", true);
  // The record exists, since it is dereferenced here, but a privileged address gathers no score:
  // the 500 of a malformed frame would otherwise have listed it.
  EXPECT_EQ(l.Adresse("10.0.0.5")->Score, 0u);
  EXPECT_TRUE(l.EstAutorise("10.0.0.5"));
  AppliquerNiveauSecurite(l, 1, true, false, false);
  l.SignalerSuspect(EvenementEchangeDonnees, "8.8.8.8", true);
  // Same outcome by another way: the address is in no range, but level 1 has suspended the list,
  // so the event is recorded without weight.
  EXPECT_EQ(l.Adresse("8.8.8.8")->Score, 0u);
  EXPECT_TRUE(l.EstAutorise("8.8.8.8"));
}

TEST(BlackListe, PlagesParInterdictionEtParAutorisation) {
  Horloges h;
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(l, 3, true, false, false);
  // Ends given swapped are stored in order; the lower bytes wrap inside the range.
  l.AjouterPlage("10.0.1.5", "10.0.0.250", LA_Interdites);
  struct Cas {
    const char* ip;
    bool interdite;
  };
  const Cas cas[] = {{"10.0.0.249", false}, {"10.0.0.250", true}, {"10.0.0.252", true}, {"10.0.1.0", true},
                     {"10.0.1.5", true},    {"10.0.1.6", false},  {"10.0.0.4", false}};
  for (const Cas& c : cas) EXPECT_EQ(l.EstAutorise(c.ip), !c.interdite) << c.ip;

  // Managed by authorisation: only listed ranges (and privileged ones) may come.
  TClassBlackListageClientServeur a;
  a.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(a, 3, false, false, false);
  // With no range at all, management by authorisation refuses everyone, the reverse of the list
  // above, where an unlisted address may come.
  EXPECT_FALSE(a.EstAutorise("192.168.0.1"));
  a.AjouterPlage("192.168.0.0", "192.168.0.255", LA_Autorisees);
  a.AjouterPlage("172.16.0.1", "172.16.0.1", LA_Privilegiees);
  EXPECT_TRUE(a.EstAutorise("192.168.0.1"));
  EXPECT_TRUE(a.EstAutorise("172.16.0.1"));
  EXPECT_FALSE(a.EstAutorise("192.168.1.1"));
  a.SignalerSuspect(EvenementEchangeDonnees, "192.168.0.7", true);
  // Being in an authorised range does not protect from the score: one malformed frame lists the
  // address. Only the privileged kind is exempt.
  EXPECT_FALSE(a.EstAutorise("192.168.0.7"));
  a.ViderListe(LA_Autorisees);
  EXPECT_FALSE(a.EstAutorise("192.168.0.1"));
}

// Relay and web lists work in two ways. As long as a list is empty, its own check accepts any
// address; once it holds a range, only addresses inside pass. The client check looks at the same
// ranges the other way round, refusing an address found there, and only when the matching switch
// is on. No clock is injected since nothing here depends on time.
TEST(BlackListe, ControlesParGenre) {
  TClassBlackListageClientServeur l;
  EXPECT_TRUE(l.EstRelaisAutorise("1.1.1.1"));
  EXPECT_TRUE(l.EstServeurWebAutorise("1.1.1.1"));
  l.AjouterPlage("1.1.1.0", "1.1.1.10", LA_Relais);
  l.AjouterPlage("2.2.2.2", "2.2.2.2", LA_EditionWeb);
  EXPECT_TRUE(l.EstRelaisAutorise("1.1.1.1"));
  EXPECT_FALSE(l.EstRelaisAutorise("1.1.1.11"));
  EXPECT_FALSE(l.EstServeurWebAutorise("1.1.1.1"));
  EXPECT_TRUE(l.EstClientAutorise("1.1.1.1"));
  l.InterdireClientRelais = true;
  EXPECT_FALSE(l.EstClientAutorise("1.1.1.1"));
  EXPECT_TRUE(l.EstClientAutorise("2.2.2.2"));
  l.InterdireClientWeb = true;
  EXPECT_FALSE(l.EstClientAutorise("2.2.2.2"));
}

TEST(BlackListe, MemoireBorneeEtConservation) {
  Horloges h;
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(l, 4, true, false, false);  // 500 followed, 11 min
  // Each address fails once for 50, well under 300, so none is black-listed and the bound alone
  // decides which stay. The millisecond between events gives each record its own age.
  for (int i = 0; i < 2000; ++i) {
    l.SignalerSuspect(EvenementConnexion, "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), true);
    h.Avancer(0.001);
  }
  EXPECT_EQ(l.Adresses().size(), 500u);
  EXPECT_EQ(l.Adresse("10.1.0.0"), nullptr);
  // The last index, 1999, is 7 * 256 + 207. The 500 kept records are thus those of indexes 1500 to
  // 1999.
  EXPECT_NE(l.Adresse("10.1.7.207"), nullptr);
  // One idle record goes per test once older than the keeping time.
  h.Avancer(11 * 60 + 1);
  l.EstAutorise("3.3.3.3");
  l.EstAutorise("3.3.3.3");
  EXPECT_EQ(l.Adresses().size(), 498u);
}

TEST(BlackListe, AdresseIp) {
  struct Cas {
    const char* texte;
    bool valide;
  };
  const Cas cas[] = {{"192.168.1.10", true}, {"0.0.0.0", true},   {"255.255.255.255", true},
                     {"1.2.3.256", false},   {"1.2.3", false},    {"1..2.3", false},
                     {"1.2.3.4 ", false},    {" 1.2.3.4", false}, {"1.2.3.4.5", false},
                     {"a.b.c.d", false},     {"", false},         {"1.2.3.", false}};
  for (const Cas& c : cas) EXPECT_EQ(TClassBlackListageClientServeur::EstAdresseIp(c.texte), c.valide) << c.texte;
  int32_t a, b, c, d;
  ASSERT_TRUE(TClassBlackListageClientServeur::DecomposerAdresseIp("10.20.30.40", a, b, c, d));
  // Packs the four parts into one number, 10,000,000 + 200,000 + 3,000 + 40, so a swapped or wrong
  // part changes the result.
  EXPECT_EQ(a * 1000000 + b * 10000 + c * 100 + d, 10203040 + 0);
}

TEST(BlackListe, Rapports) {
  Horloges h;
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(l, 3, true, false, false);
  l.SignalerSuspect(EvenementEchangeDonnees, "10.0.0.1", true);
  l.SignalerSuspect(EvenementConnexion, "10.0.0.2", true);
  std::string t;
  l.ListeAdresses(t);
  // The fields are state, address, time of last event, number of black-listings and score, each
  // followed by the separator, the last one included. Both events share one instant, so the order
  // is that of arrival.
  EXPECT_EQ(t, "En Black-Liste;10.0.0.1;23:59:30;1;500;No Black-Liste;10.0.0.2;23:59:30;0;20;");
  l.RapportHtmlAdresses(t);
  EXPECT_EQ(t,
            "<TABLE cellspacing=\"0\" cellpadding=\"0\"><TR align=center><TD class=titre width=74px>Heure</TD>"
            "<TD class=titre width=100px>IP</TD><TD class=titre width=34px>Etat</TD>"
            "<TD class=titreborddroit width=48px>Nb. sus.</TD></TR>"
            "<TR><TD class=contenubordgauche>23:59:30</TD><TD class=contenu>10.0.0.1</TD>"
            "<TD align=\"center\" bgcolor=\"#FF0000\" class=contenu>S</TD>"
            "<TD align=\"center\" class=contenuborddroit>1</TD></TR>"
            "<TR><TD class=contenubordgauche>23:59:30</TD><TD class=contenu>10.0.0.2</TD>"
            "<TD class=contenu>&nbsp;</TD><TD align=\"center\" class=contenuborddroit>0</TD></TR></TABLE>");
  l.RapportHtmlIdentites(t);
  EXPECT_NE(t.find("<TD class=titre width=120px>identification</TD>"), std::string::npos);
  // Identities are not followed, so the table has its heading but no row. The heading opens with a
  // TR that carries an attribute, so this exact tag would only match a data row.
  EXPECT_EQ(t.find("<TR>"), std::string::npos);
}

TEST(LimitationPresence, BlocageParSeconde) {
  Horloges h;
  h.debut = EncodeDate(2026, 12, 14) + EncodeTime(10, 0, 5, 100);
  TClassLimitationDemandeDePresence p;
  p.HorlogeMonotone = h.Monotone();
  // With the default Limite of 5, seven requests are answered within the same second. The seventh
  // sets the blocking but is itself still accepted; refusal starts with the next one.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(p.EstAutorise()) << i;
  EXPECT_TRUE(p.Bloque);
  h.Avancer(5);
  EXPECT_FALSE(p.EstAutorise());
  h.Avancer(5);
  // At exactly 10 s, the default DureeBlocage, the blocking still holds; it is lifted by the
  // request that comes at 11 s.
  EXPECT_FALSE(p.EstAutorise());
  h.Avancer(1);
  EXPECT_TRUE(p.EstAutorise());
  EXPECT_FALSE(p.Bloque);
  // Requests refused during a blocking add no entry; the list holds one per blocking, dated at its
  // start.
  ASSERT_EQ(p.Blocages.size(), 1u);
  std::string t;
  p.ListeBlocages(t);
  EXPECT_EQ(t, "14/12/2026 10:00:05;");
  p.RapportHtml(t);
  EXPECT_EQ(t,
            "<BR><TABLE cellspacing=\"0\" cellpadding=\"0\" width=300px><TR><TD COLSPAN=2 class=titreborddroit>"
            "Saturation du serveur sur le r\xE9seau local</TD></TR><TR><TD class=contenubordgauche >14/12/2026</TD>"
            "<TD class=contenuborddroit>10:00:05</TD></TR></TABLE><BR>");
}

// Same rule with other limits, repeated 21 times to overflow the list of blockings. Rounds are 22
// s apart, beyond the 20 s blocking. They fall on seconds 22, 44, 6 and so on up to 42; second 0
// must be avoided because a fresh limiter starts with Seconde at 0 and would take it for the
// second already being counted.
TEST(LimitationPresence, NiveauxEtVingtBlocages) {
  Horloges h;
  h.debut = EncodeDate(2026, 12, 14) + EncodeTime(10, 0, 0, 100);
  TClassLimitationDemandeDePresence p;
  p.HorlogeMonotone = h.Monotone();
  p.Limite = 100;
  p.DureeBlocage = 20;
  for (int b = 0; b < 21; ++b) {
    // Past the blocking, into another clock second (never second 0), then flood it.
    h.Avancer(22);
    if (b > 0) {
      // This request lifts the former blocking and uses up none of the new allowance: the loop
      // below counts 101 in each round, the first included.
      EXPECT_TRUE(p.EstAutorise());
    }
    int acceptees = 0;
    while (p.EstAutorise() && !p.Bloque) ++acceptees;
    // The loop stops on the request that sets Bloque, which is accepted but not counted: 101 here
    // plus that one make 102, as 7 did for a limit of 5.
    EXPECT_EQ(acceptees, 101) << b;
    EXPECT_FALSE(p.EstAutorise());
  }
  EXPECT_EQ(p.Blocages.size(), 20u);
  std::string vide;
  // A limiter that never blocked gives an empty report, without even the heading.
  TClassLimitationDemandeDePresence().RapportHtml(vide);
  EXPECT_EQ(vide, "");
}

// Level 2 has the same connection weight but a higher threshold: 24 * 20 = 480 passes, the 25th
// failure gives 500. The release after 60 s leaves 300, still 200 below the threshold.
TEST(BlackListe, ScenarioNiveau2) {
  Horloges h;
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(l, 2, true, false, false);
  for (int i = 0; i < 24; ++i) l.SignalerSuspect(EvenementConnexion, "10.2.2.2", true);
  EXPECT_TRUE(l.EstAutorise("10.2.2.2"));
  l.SignalerSuspect(EvenementConnexion, "10.2.2.2", true);
  EXPECT_FALSE(l.EstAutorise("10.2.2.2"));
  h.Avancer(60);
  EXPECT_TRUE(l.EstAutorise("10.2.2.2"));
  EXPECT_EQ(l.Adresse("10.2.2.2")->Score, 300u);
}

TEST(BlackListe, EachBlackListingIsLoggedOnceWithItsAddressScoreAndDuration) {
  Horloges h;
  std::vector<std::string> journal;
  JournalLien = [&](const std::string& t) { journal.push_back(t); };
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(l, 3, true, false, false);
  l.AjouterPlage("10.3.3.9", "10.3.3.9", LA_Privilegiees);
  // Connections that never authenticate, from an ordinary address and from a privileged one.
  for (int i = 0; i < 40; ++i) {
    l.SignalerSuspect(EvenementConnexion, "10.3.3.3", true);
    l.SignalerSuspect(EvenementConnexion, "10.3.3.9", true);
  }
  EXPECT_FALSE(l.EstAutorise("10.3.3.3"));
  ASSERT_EQ(journal.size(), 1u);
  const TAdresseSuivie* a = l.Adresse("10.3.3.3");
  ASSERT_TRUE(a);
  // Rounded because 59 s stored as a fraction of a day may not come back as a whole number.
  const std::string duree = std::to_string(std::llround(l.DureeAdresse * 86400.0));
  EXPECT_NE(journal[0].find("10.3.3.3"), std::string::npos) << journal[0];
  EXPECT_NE(journal[0].find(" " + duree + " s"), std::string::npos) << journal[0];
  EXPECT_NE(journal[0].find(std::to_string(a->Score)), std::string::npos) << journal[0];
  // Listed again once released: logged again.
  h.Avancer(l.DureeAdresse * 86400.0 + 1);
  EXPECT_TRUE(l.EstAutorise("10.3.3.3"));
  // Starting from the release score of 200, five failures are enough to reach 300; the other 35
  // are ignored, hence a single new line.
  for (int i = 0; i < 40; ++i) l.SignalerSuspect(EvenementConnexion, "10.3.3.3", true);
  EXPECT_EQ(journal.size(), 2u);
  // JournalLien is global and its function refers to the local journal, so it must be detached
  // before that vector goes away.
  JournalLien = nullptr;
}

// A server end has its phases from construction, before a level is applied. Without them its first
// events would be unknown names and have no effect.
TEST(ListeNoire, ServerEndDefinesItsEventKindsLikeTheLevels) {
  TKoServeur serveur;
  for (const char* nom :
       {EvenementConnexion, EvenementIdentification, EvenementAuthentification, EvenementEchangeDonnees}) {
    ASSERT_TRUE(serveur.ListeNoire.Evenement(nom)) << nom;
    EXPECT_EQ(serveur.ListeNoire.Evenement(nom)->Octet1, 0) << nom;
    EXPECT_EQ(serveur.ListeNoire.Evenement(nom)->Octet2, 1) << nom;
  }
}

TEST(LimitationPresence, EightThousandSendersKeepTheLimitsOfEach) {
  // 8,192 senders in turn, each about twice a second, and one that floods at 20 a
  // second: the table stays within its bound, the quiet ones are all answered, the
  // flooder is blocked at its 6th in a second for 10 whole seconds after it, then
  // answered again, 5 times, and blocked again.
  Horloges h;
  TClassLimitationDemandeDePresence p;
  p.HorlogeMonotone = h.Monotone();
  p.DureeBlocage = 10;
  // Outside the block of quiet addresses, which starts at 0x0B000000, so the two never share a
  // count.
  const uint32_t inondeur = 0x0A0000FF;
  int refusesCalmes = 0, accepteesInondeur = 0;
  uint64_t debutBlocage = 0, finBlocage = 0;
  for (int t = 0; t < 12000; ++t) {
    h.ms += 1;
    // 16 senders per millisecond over 8192 addresses bring each one back every 512 ms, at most
    // twice in a second and far from the limit of 5. There are twice as many senders as
    // SourcesMax, so records are dropped all along.
    for (int k = 0; k < 16; ++k) refusesCalmes += !p.EstAutorise(0x0B000000u + uint32_t((t * 16 + k) % 8192));
    // One request each 50 ms. Only 800 quiet requests come in between, fewer than the 4096
    // followed senders, so the flooder's record is never the oldest and its blocking is not
    // forgotten.
    if (t % 50 == 0) {
      const bool ok = p.EstAutorise(inondeur);
      accepteesInondeur += ok;
      if (!ok && debutBlocage == 0) debutBlocage = h.ms;
      if (ok && debutBlocage != 0 && finBlocage == 0) finBlocage = h.ms;
    }
    ASSERT_LE(p.SourcesSuivies(), p.SourcesMax);
  }
  EXPECT_EQ(refusesCalmes, 0);
  // Accepted at t = 0, 50, 100, 150 and 200, refused from 250, accepted again from 11250 to 11450,
  // refused from 11500: five and five.
  EXPECT_EQ(accepteesInondeur, 10);
  EXPECT_EQ(finBlocage - debutBlocage, 11000u);
}

TEST(BlackListe, AFloodOfBlackListingsIsLoggedAsTheFirstFewThenOneSummary) {
  Horloges h;
  std::vector<std::string> journal;
  JournalLien = [&](const std::string& t) { journal.push_back(t); };
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(l, 3, true, false, false);
  // 40 addresses black-listed within 4 s; every tenth reaches 500 at once.
  for (int i = 0; i < 40; ++i) {
    const std::string a = "10.4.0." + std::to_string(i + 1);
    if (i % 10 == 9)
      l.SignalerSuspect(EvenementEchangeDonnees, a, true);
    else
      for (int k = 0; k < 15; ++k) l.SignalerSuspect(EvenementConnexion, a, true);
    h.Avancer(0.1);
  }
  ASSERT_EQ(journal.size(), 5u);
  EXPECT_NE(journal[4].find("10.4.0.5 "), std::string::npos) << journal[4];
  // Nothing more until the period ends; then one line for the other 35, the worst first.
  h.Avancer(5.9);
  // EstAutorise is called for its effect: it is what notices that the period has ended. The loop
  // took 4 s, so this is 9.9 s after the first listing and the next call, at 10 s, writes the
  // summary.
  EXPECT_TRUE(l.EstAutorise("10.9.9.9"));
  EXPECT_EQ(journal.size(), 5u);
  h.Avancer(0.1);
  EXPECT_TRUE(l.EstAutorise("10.9.9.9"));
  ASSERT_EQ(journal.size(), 6u);
  EXPECT_NE(journal[5].find("35 autres adresses"), std::string::npos) << journal[5];
  EXPECT_NE(journal[5].find("10.4.0.10 (500), 10.4.0.20 (500), 10.4.0.30 (500)"), std::string::npos) << journal[5];
  // The next black-listing opens another period with its own line; the daily report lists them all.
  for (int k = 0; k < 15; ++k) l.SignalerSuspect(EvenementConnexion, "10.4.1.1", true);
  ASSERT_EQ(journal.size(), 7u);
  EXPECT_NE(journal[6].find("10.4.1.1 "), std::string::npos) << journal[6];
  std::string rapport;
  l.RapportHtmlAdresses(rapport);
  // The address missing from the summary is still in the report, which is built from the records
  // and not from the log.
  EXPECT_NE(rapport.find("10.4.0.40"), std::string::npos);
  JournalLien = nullptr;
}

TEST(BlackListe, TheBlackListingLineHintsAtLoginsInProgress) {
  Horloges h;
  std::vector<std::string> journal;
  JournalLien = [&](const std::string& t) { journal.push_back(t); };
  TClassBlackListageClientServeur l;
  l.HorlogeMonotone = h.Monotone();
  AppliquerNiveauSecurite(l, 3, true, false, false);
  // The key is the address with its first octet in the high byte: this value is 10.5.0.1. The
  // second address gets 0, for which the line must carry no hint.
  l.LoginsEnCours = [](uint32_t a) { return a == (uint32_t(10) << 24 | 5 << 16 | 1) ? 14 : 0; };
  for (const char* a : {"10.5.0.1", "10.5.0.2"})
    for (int k = 0; k < 15; ++k) l.SignalerSuspect(EvenementConnexion, a, true);
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_NE(journal[0].find("14 autres connexions"), std::string::npos) << journal[0];
  EXPECT_NE(journal[0].find("privil"), std::string::npos) << journal[0];
  EXPECT_EQ(journal[1].find("en cours"), std::string::npos) << journal[1];
  JournalLien = nullptr;
}
