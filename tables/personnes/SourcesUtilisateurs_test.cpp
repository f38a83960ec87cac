// The accounts layer's hooks filled from the tables: the password dialog's
// teacher and consultation entries, and the rights queries, against a base
// whose teacher, identity and profile tables are filled.
#include "tables/personnes/SourcesUtilisateurs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "link/MotDePasse.h"
#include "link/Utilisateurs.h"
#include "platform/DateTime.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/personnes/InfosProfesseurs.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "users/Consultation.h"
#include "users/Droits.h"
#include "users/EcnMotDePasse.h"

namespace SourcesUtilisateurs_test_detail {
namespace DP = DispositionProfesseur;
namespace DA = DispositionAutorisationProfesseur;

// Each test starts from two teachers with known logins and passwords and with nobody connected.
// The rights and dialog functions read global state, so whatever a test changes there has to be
// put back in TearDown.
class SourcesUtilisateurs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The base parameters are copied before anything else, because a test may overwrite the access
    // records and the first date; TearDown writes this copy back.
    FParametres = Parametres();
    for (TUniteTable* u :
         std::initializer_list<TUniteTable*>{&UniteProfesseur, &UniteInfosProfesseur, &UniteAutorisationProfesseur})
      u->CreerTable();
    // The profile is all zero except two bytes, so the refusals expected later (pupil files,
    // sanctions, SMS) come from bytes left at 0.
    std::vector<uint8_t> a(DA::Taille, 0);
    a[DA::Ligne1 + 6] = 1;  // photos
    a[DA::Ligne1 + 2] = 1;  // first punishment-entry right
    const uint32_t lProfil = InsererEnregistrement(UniteAutorisationProfesseur, 5, a);
    // PREMIER gets no profile (link 0) and DURAND gets the one above. Two teachers are needed to
    // show that a password is checked against the login typed, not against the whole table.
    Premier = Professeur(1, 11, "PREMIER", "UN1111", 0);
    Durand = Professeur(2, 12, "DURAND", "DEUX22", lProfil);
    ProfesseurConnecte = 0;
  }
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    ProfesseurConnecte = 0;
    Parametres() = FParametres;
    ModeAcces = 1;
    ModeSMS = 2;
    ActiviteENT = 0;
    CodeUtilisateurCourant = "";
    ParametresConsultation.fill(0);
  }
  uint32_t Professeur(uint32_t aIdent, uint32_t aIdentite, const std::string& aLogin, const std::string& aMotDePasse,
                      uint32_t aProfil) {
    const uint32_t lIdentite = InsererEnregistrement(UniteInfosProfesseur, aIdentite, {});
    std::vector<uint8_t> p(DP::Taille, 0);
    EcrireU32(p, DP::Infos, lIdentite);
    EcrireU32(p, DP::Autorisation, aProfil);
    // Two passwords are stored on purpose: the code of "INITIAL" goes into the teacher record's
    // own block, while aMotDePasse is set below through the password routine. Mode 4 of the dialog
    // depends on the difference.
    const std::string lFiche = TMotDePasse("INITIAL").GetCode();
    std::memcpy(p.data() + DP::Bloc, lFiche.data(), 16);
    const uint32_t n = InsererEnregistrement(UniteProfesseur, aIdent, p);
    // The two routines below take no record number: they act on the current teacher, so the new
    // record must be made current first.
    UniteProfesseur.AllerA(n);
    EXPECT_TRUE(ModifierLoginProfesseur(aLogin));
    EXPECT_TRUE(ModifierMotDePasseProfesseur(TMotDePasse(aMotDePasse).GetCode(), false));
    return n;
  }
  TCaptureLien lien{false};
  TypeParametresBase FParametres;
  uint32_t Premier = 0, Durand = 0;
};
}  // namespace SourcesUtilisateurs_test_detail
using SourcesUtilisateurs_test_detail::SourcesUtilisateurs;

TEST_F(SourcesUtilisateurs, TeacherEntryThenItsRights) {
  ModeAcces = 1;
  EXPECT_FALSE(ProfesseurCourantDefini());
  EXPECT_TRUE(DroitModificationFichesEleves());  // nobody logged in, no teacher: every modification right
  TSaisiesMotDePasse s;
  s.mode = 2;
  s.userNameActif = true;
  // The login is stored as "DURAND", so the success further down also shows that case is ignored.
  // The first password typed is PREMIER's and must be refused.
  s.userName = "Durand";
  s.password = "UN1111";
  EXPECT_EQ(ValiderMotDePasse(s).cleMessage, "EcnMotDePasseIncorrect");
  EXPECT_EQ(ProfesseurConnecte, 0);
  s.password = "DEUX22";
  const TVerdictMotDePasse v = ValiderMotDePasse(s);
  ASSERT_EQ(v.resultatModal, 1);
  EXPECT_EQ(ProfesseurConnecte, static_cast<int32_t>(Durand));
  EXPECT_EQ(NumeroProfesseurCourant(), Durand);
  EXPECT_EQ(IdentifiantProfesseurCourant(), "DURAND");
  EXPECT_EQ(LongueurMinimaleMotDePasse(), 6);
  // A teacher login: the profile's permissions, not the user's fields.
  EXPECT_FALSE(DroitModificationFichesEleves());
  EXPECT_TRUE(DroitAccesPhotosEleves());
  EXPECT_TRUE(DroitSaisiePunitions());
  EXPECT_FALSE(DroitSaisieSanctions());
  EXPECT_FALSE(DroitEnvoiSMS());
  // The profile byte for punishments is still 1, yet access mode 2 withdraws the right.
  ModeAcces = 2;
  EXPECT_FALSE(DroitSaisiePunitions());
  // Mode 4: the teacher's password, then the one kept in its record.
  s = {};
  s.mode = 4;
  // The teacher record still holds "INITIAL", so neither password passes: "DEUX22" fails against
  // the record and "INITIAL" fails against the teacher's password. Mode 4 accepts an entry once
  // both agree.
  s.password = "DEUX22";
  EXPECT_EQ(ValiderMotDePasse(s).cleMessage, "EcnMotDePasseIncorrect");
  s.password = "INITIAL";
  EXPECT_EQ(ValiderMotDePasse(s).cleMessage, "EcnMotDePasseIncorrect");
  std::string lDeux = TMotDePasse("DEUX22").GetCode();
  // The code is written straight into the current record's memory, so the right teacher must be
  // current before the copy, and XiModifier must follow to store the change.
  UniteProfesseur.AllerA(Durand);
  std::memcpy(UniteProfesseur.Enregistrement() + DispositionProfesseur::Bloc, lDeux.data(), 16);
  XiModifier(UniteProfesseur.Handle());
  s.password = "DEUX22";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 1);
  // Mode 3 for the teacher stores its new password in its identity record.
  s = {};
  s.mode = 3;
  s.password = "DEUX22";
  s.newPassword = s.confirmPassword = "TROIS3";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 1);
  // MotDePasseProfesseur takes no argument and reads the current teacher, hence the move back to
  // Durand before checking the new password.
  UniteProfesseur.AllerA(Durand);
  EXPECT_TRUE(VerifierMotDePasse("TROIS3", MotDePasseProfesseur()));
}

TEST_F(SourcesUtilisateurs, BaseValuesOfTheRightsQueries) {
  // The test needs both values: this user code together with a non-zero ActiviteENT. Clearing the
  // activity alone is enough to lose the answer.
  CodeUtilisateurCourant = "SPR";
  ActiviteENT = 1;
  EXPECT_TRUE(AdministrateurEtActiviteENT());
  ActiviteENT = 0;
  EXPECT_FALSE(AdministrateurEtActiviteENT());
  CodeUtilisateurCourant = "";
  ModeAcces = 1;
  ModeSMS = 2;
  EXPECT_TRUE(DroitEnvoiSMSAbsences());  // nobody logged in: the SMS right, SMS on
  // The two settings are varied one at a time: SMS mode 0 refuses with access mode 1, then access
  // mode 2 refuses with SMS mode 2. The last check restores both and gets the right back.
  ModeSMS = 0;
  EXPECT_FALSE(DroitEnvoiSMSAbsences());
  ModeSMS = 2;
  ModeAcces = 2;
  EXPECT_FALSE(DroitEnvoiSMSAbsences());
  EXPECT_FALSE(DroitModificationFichesEleves());
  ModeAcces = 1;
  EXPECT_TRUE(DroitEnvoiSMSAbsences());
}

TEST_F(SourcesUtilisateurs, ConsultationEntryOfTheBase) {
  const TDateTime Y = EncodeDate(2025, 9, 1);
  Parametres().PremiereDate = Y;
  auto& a = Parametres().EnregistrementAcces;
  a.fill(0);
  // Entry 0 unset, entry 1 "LECTURE" with the weeks after limited.
  const std::string lCode = TMotDePasse("LECTURE").GetCode();
  // Entry 1 starts at byte 44, the size of one entry: length byte at 44, code from 45, then the 24
  // settings bytes from 44 + 20 = 64.
  a[44] = static_cast<uint8_t>(lCode.size());
  std::memcpy(a.data() + 45, lCode.data(), lCode.size());
  a[44 + 20 + OffsetLimiteSemainesApres] = 1;
  TSaisiesMotDePasse s;
  s.mode = 5;
  EXPECT_EQ(ValiderMotDePasse(s).cleMessage, "EcnMotDePassePourConsultIncorrect");  // an unset entry opens nothing
  s.password = "LECTURE";
  ASSERT_EQ(ValiderMotDePasse(s).resultatModal, 1);
  EXPECT_TRUE(ConsultationLimiteSemainesApres());
  EXPECT_FALSE(ConsultationLimiteSemainesAvant());
  EXPECT_EQ(PeriodeConsultation.Debut, Y);
  // Counting both ends, the period lasts 364 days, or 52 whole weeks: Monday 1 September 2025 to
  // Sunday 30 August 2026.
  EXPECT_EQ(PeriodeConsultation.Fin, Y + 363);
}
