// Links the documents set in the tables when their unit starts: an SMS
// follow-up per SMS recipient of the pupil, named as the SMS screens name
// them; the week view's field markers named from the pupil letter fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tables/discipline/Retards.h"
#include "tables/discipline/Suivis.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

TEST(LiensDocumentsDiscipline, SmsFollowUpsGoToThePupilsSmsRecipients) {
  for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteEleve), &UniteResponsable, &UniteTelephoneEleve,
                         static_cast<TUniteTable*>(&UniteRetard), static_cast<TUniteTable*>(&UniteSuivis)})
    u->CreerTable();
  CompteursArticles[0].fill(0);
  TCaptureLien lLien(false);
  namespace PR = DispositionPersonneResponsable;
  std::vector<uint8_t> r(DispositionResponsable::Taille, 0);
  EcrireTexte(r, DispositionResponsable::Champ(1, PR::Nom), "DURAND");
  EcrireTexte(r, DispositionResponsable::Champ(1, PR::Prenom), "Anne");
  EcrireTexte(r, DispositionResponsable::Champ(2, PR::Nom), "MARTIN");
  r[DispositionResponsable::Champ(2, PR::AutorisationSMS)] = 1;
  const uint32_t lResponsable = InsererEnregistrement(UniteResponsable, 40, r);
  std::vector<uint8_t> e(DispositionEleve::Taille, 0);
  EcrireU32(e, DispositionEleve::Responsable, lResponsable);
  const uint32_t lEleve = InsererEnregistrement(UniteEleve, 41, e);
  std::vector<uint8_t> t(DispositionTelephoneEleve::Taille, 0);
  EcrireU32(t, DispositionTelephoneEleve::Eleve, lEleve);
  EcrireTexte(t, DispositionTelephoneEleve::Nom, "Oncle");
  t[DispositionTelephoneEleve::SMSPersonnel] = 1;
  t[DispositionTelephoneEleve::SMSTravail] = 1;
  InsererEnregistrement(UniteTelephoneEleve, 42, t);
  const uint32_t lRetard = InsererEnregistrement(UniteRetard, 43, {});

  ASSERT_TRUE(UniteEleve.AllerA(lEleve));
  CreerSuivisSMSDestinataires(GenreSuivis::Retard, lRetard, 0);
  // Person 2 only (person 1 refuses SMS), then the contact once per SMS number.
  ASSERT_TRUE(UniteRetard.AllerA(lRetard));
  std::vector<std::string> lInterlocuteurs;
  PourChaqueSuivisDeRetard(
      [](void* d) {
        static_cast<std::vector<std::string>*>(d)->push_back(UniteSuivis.Texte(DispositionSuivis::Interlocuteur, 20));
        return false;
      },
      &lInterlocuteurs);
  std::sort(lInterlocuteurs.begin(), lInterlocuteurs.end());
  EXPECT_EQ(lInterlocuteurs, (std::vector<std::string>{"MARTIN", "Oncle", "Oncle"}));
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
  CompteursArticles[0].fill(0);
}

TEST(LiensDocumentsGrille, FieldMarkersNameThePupilFields) {
  // Windows-1252 guillemets around the name of the pupil field; none for an unknown number.
  const std::pair<int32_t, std::string> lCas[] = {
      {6, "\xABNom\xBB"},
      {8,
       "\xAB"
       "AutresPr\xE9noms\xBB"},
      {25,
       "\xAB"
       "Adresse auto.\xBB"},
      {64, "\xAB\xBB"},
      {-1, "\xAB\xBB"},
  };
  for (const auto& [n, r] : lCas) EXPECT_EQ(MarqueurRubriqueFusion(n), r) << n;
}

// Every hook the documents' units install is set once the unit list has
// started: the documents' own, and the grid procedures they fill. A hook left
// at its default here would make a screen do nothing in the program.
#include "documents/InfosUtilisateur.h"
#include "documents/LiensGrille.h"
#include "documents/courriers/LancementPublipostage.h"
#include "documents/courriers/Publipostage.h"
#include "documents/print/ImpContratSMS.h"
#include "documents/sms/FichesSMS.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/references/RemplissagesOrientations.h"

TEST(UnitesDocuments, EveryHookTheUnitListInstallsIsSet) {
  using TPublipostage = void (*)(bool, uint32_t, const std::string&);
  ASSERT_NE(ProcedurePublipostageGrille.target<TPublipostage>(), nullptr);
  EXPECT_EQ(*ProcedurePublipostageGrille.target<TPublipostage>(), &OuvrirPublipostageGrille);
  EXPECT_EQ(ProcedureMatiereLV1, &ChercherMatiereLV1);
  using TTexteSMS = bool (*)(uint32_t, uint32_t&, std::string&);
  ASSERT_NE(ProcedureTexteSMSGrille.target<TTexteSMS>(), nullptr);
  EXPECT_EQ(*ProcedureTexteSMSGrille.target<TTexteSMS>(), &OuvrirSMSGrille);
  EXPECT_EQ(ProcedureGeometriePhoto, &GeometriePhotoGrille);
  using TNom = std::string (*)(int32_t);
  ASSERT_NE(ProcedureNomRubriqueFusion.target<TNom>(), nullptr);
  EXPECT_EQ(*ProcedureNomRubriqueFusion.target<TNom>(), &NomRubriqueEleve);

  // The mail merge's sources: each differs from its stand-alone default.
  const TypeSourcesPublipostage lInstallees = SourcesPublipostage();
  ReinitialiserSourcesPublipostage();
  const TypeSourcesPublipostage lDefauts = SourcesPublipostage();
  SourcesPublipostage() = lInstallees;
  EXPECT_NE(lInstallees.AbsencesSelectionnees, lDefauts.AbsencesSelectionnees);
  EXPECT_NE(lInstallees.RetardsSelectionnes, lDefauts.RetardsSelectionnes);
  EXPECT_NE(lInstallees.RubriqueEleve, lDefauts.RubriqueEleve);
  EXPECT_NE(lInstallees.RubriqueVieScolaire, lDefauts.RubriqueVieScolaire);

  // The grid's procedures that the documents fill: none is its default any more.
  const TypeProceduresGrilleAbsRet& p = ProceduresGrilleAbsRet();
  const TypeProceduresGrilleAbsRet d{};
  const std::pair<const char*, bool> lGrille[] = {
      {"MotifRetard", p.MotifRetard.target_type() != d.MotifRetard.target_type()},
      {"LibelleLettreType", p.LibelleLettreType.target_type() != d.LibelleLettreType.target_type()},
      {"LettreTypeAvecDocument", p.LettreTypeAvecDocument.target_type() != d.LettreTypeAvecDocument.target_type()},
      {"LibelleSMSType", p.LibelleSMSType.target_type() != d.LibelleSMSType.target_type()},
      {"NumeroEtablissement", p.NumeroEtablissement.target_type() != d.NumeroEtablissement.target_type()},
      {"PreparerTexteSMS", p.PreparerTexteSMS.target_type() != d.PreparerTexteSMS.target_type()},
      {"EnvoyerSMSEleve", p.EnvoyerSMSEleve.target_type() != d.EnvoyerSMSEleve.target_type()},
      {"LancerPublipostage", p.LancerPublipostage.target_type() != d.LancerPublipostage.target_type()},
      {"ChoisirDansListe", p.ChoisirDansListe.target_type() != d.ChoisirDansListe.target_type()},
  };
  for (const auto& [lNom, lInstalle] : lGrille) EXPECT_TRUE(lInstalle) << lNom;
}
