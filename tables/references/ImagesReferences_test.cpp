// Every reference and carried table of this folder: a record gives its exact
// image, the section is ident-ordered images, and the image reads back.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "tables/TablesInternet.h"
#include "tables/documents/CahierDeTexte.h"
#include "tables/documents/DocumentsJoints.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/Periodes.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/InfosProfesseurs.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/AnnulationsCours.h"
#include "tables/references/AppreciationsGeneriques.h"
#include "tables/references/Coefficients.h"
#include "tables/references/Discipline.h"
#include "tables/references/Enumerations.h"
#include "tables/references/Geographie.h"
#include "tables/references/Matieres.h"
#include "tables/references/Motifs.h"
#include "tables/references/Niveaux.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/references/Orientations.h"
#include "tables/references/PublicationInternet.h"
#include "tables/references/Questionnaires.h"
#include "tables/references/RelationNiveauMetaMatiere.h"
#include "tables/references/SequencesAbsence.h"
#include "tables/references/TablesPortees.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace ImagesReferences_test_detail {
// One table's case: a record laid out as in memory, and the image expected once it is stored under
// ident 9. The cases fill these members by position, so a new member goes at the end or the lists
// below shift.
struct CasImage {
  TUniteTable* Unite;
  std::vector<uint8_t> Enregistrement;  // ident 9 is set by the insert
  std::vector<uint8_t> Image;
  bool OrdreEnregistrement = false;  // full section in record order, not ident order
  uint16_t OffsetIdent = 0;          // where the image carries the ident
};

// Builds plain data and touches no table; the tables fill later, when the test runs the cases in
// this order. The order counts: a case leaves its ident 9 as record 1, and later cases store link
// 1 and expect 9. A text is a length byte followed by its characters, and image bytes that a case
// does not name are expected to be 0.
std::vector<CasImage> Cas()
{
  std::vector<CasImage> c;
  {
    namespace D = DispositionEnumeration;
    std::vector<uint8_t> e(D::Taille, 0);
    // 35 characters fill the label: length at image offset 4, characters at 5 to 39, and the kind
    // right behind at 40. An offset wrong by one would show.
    EcrireTexte(e, D::Libelle, std::string(35, 'E'));
    e[D::Genre] = 4;
    c.push_back({&UniteEnumeration, e, TImageEssai(44).U32(0, 9).Texte(4, std::string(35, 'E')).U8(40, 4).Octets});
  }
  {
    namespace D = DispositionTexteDouble;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Drapeau1] = 1;
    // The first text is full and the second is not. 5 + 1 + 80 gives 86 for the second text, and
    // 86 + 81 gives 167 for the last flag. Behind the six characters of the second text its space
    // stays 0.
    EcrireTexte(e, D::Texte1, std::string(80, 'a'));
    EcrireTexte(e, D::Texte2, "second");
    e[D::Drapeau2] = 2;
    c.push_back({&UniteTexteDouble, e,
                 TImageEssai(168).U32(0, 9).U8(4, 1).Texte(5, std::string(80, 'a')).Texte(86, "second").U8(167, 2).Octets});
  }
  {
    // Links: the teacher (ident 500) and a family (ident 9 of its own table).
    namespace D = DispositionFamilleGenerique;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Drapeau] = 1;
    e[D::Genre] = 2;
    EcrireTexte(e, D::Nom, std::string(50, 'F'));
    // A link is a record number in memory and an ident in the image. Record 1 of the teachers is
    // the fixture's, so the 1 stored here is expected as 500 at offset 60.
    EcrireU32(e, D::Professeur, 1);
    c.push_back({&UniteFamilleGenerique, e,
                 TImageEssai(64).U32(0, 9).U8(4, 1).U8(5, 2).Texte(6, std::string(50, 'F')).U32(60, 500).Octets});
  }
  {
    namespace D = DispositionAppreciationGenerique;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Genre] = 1;
    // Record 1 of the families has ident 9 before and after the case above, which empties that
    // table and inserts 9 first again. The record holds the same 1 for family and teacher; the
    // image tells them apart as 9 and 500.
    EcrireU32(e, D::Famille, 1);
    EcrireTexte(e, D::Texte, std::string(255, 'T'));
    EcrireU32(e, D::Professeur, 1);
    c.push_back({&UniteAppreciationGenerique, e,
                 TImageEssai(272).U32(0, 9).U8(4, 1).U32(8, 9).Texte(12, std::string(255, 'T')).U32(268, 500).Octets});
  }
  {
    // Coded values: their full 36/16/36 characters whatever the stored length.
    namespace D = DispositionInfosProfesseur;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::EMail, "prof@ecole.fr");
    e[D::AccepteEMail] = 1;
    EcrireTexte(e, D::Login, std::string(36, 'L'));
    EcrireTexte(e, D::MotDePasse, "abc");
    // Index 0 is the length byte, so index 5 is the fifth character: image offset 96 + 4 = 100.
    // The stored length of 3 does not stop it.
    e[D::MotDePasse + 5] = 'z';  // beyond the stored length: travels as it stands
    e[D::MasquerMotDePasse] = 1;
    EcrireTexte(e, D::Adresse, std::string(55, 'A'));
    EcrireTexte(e, D::CodePostal, "75001");
    EcrireTexte(e, D::Ville, "Paris");
    EcrireTexte(e, D::TelFixe, "0102030405");
    EcrireTexte(e, D::TelPort, "0602030405");
    e[D::AccepteSMS] = 1;
    EcrireTexte(e, D::NUMEN, "12E3456789ABC");
    EcrireTexte(e, D::ParametresInternet, std::string(255, 'P'));
    EcrireTexte(e, D::LoginENT, "ent");
    TImageEssai i(564);
    // The login takes 60 to 95 with no length byte in front; the next coded value starts at 96 and
    // the flag after it sits at 112. Ordinary texts, such as the one at 4, keep their length byte.
    i.U32(0, 9).Texte(4, "prof@ecole.fr").U8(55, 1).Remplir(60, 36, 'L').U8(96, 'a').U8(97, 'b').U8(98, 'c');
    i.U8(100, 'z').U8(112, 1).Texte(113, std::string(55, 'A')).Texte(169, "75001").Texte(180, "Paris");
    i.Texte(211, "0102030405").Texte(232, "0602030405").U8(253, 1).Texte(254, "12E3456789ABC");
    i.Texte(271, std::string(255, 'P')).U8(527, 'e').U8(528, 'n').U8(529, 't');
    c.push_back({&UniteInfosProfesseur, e, i.Octets});
  }
  {
    namespace D = DispositionBasesProfesseurs;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Professeur, 1);
    EcrireU32(e, D::Valeur, 0xA1B2C3D4);
    e[D::Drapeau] = 1;
    // The two blocks get values that never meet, 1 to 24 and 0x80 to 0x97, so a swap or a shift
    // between them changes the image. They are expected at 16 to 39 and at 72 to 95.
    for (int k = 0; k < 24; ++k) e[D::Valeurs1 + k] = static_cast<uint8_t>(k + 1), e[D::Valeurs2 + k] = static_cast<uint8_t>(0x80 + k);
    EcrireTexte(e, D::Texte1, std::string(30, 'x'));
    EcrireTexte(e, D::Texte2, "copie");
    TImageEssai i(128);
    i.U32(0, 9).U32(4, 500).U32(8, 0xA1B2C3D4).U8(12, 1).Texte(40, std::string(30, 'x')).Texte(96, "copie");
    for (int k = 0; k < 24; ++k) i.U8(16 + k, static_cast<uint8_t>(k + 1)).U8(72 + k, static_cast<uint8_t>(0x80 + k));
    c.push_back({&UniteBasesProfesseurs, e, i.Octets});
  }
  {
    // Links to homework and lesson-log entries are 0 while those tables hold nothing.
    namespace D = DispositionRelationDocumentJointTAF;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Document, 1);
    // 21 is the ident the fixture gave to document record 1. Once the next case has run, that
    // record has ident 9, so this case would fail if it were moved below.
    c.push_back({&UniteRelationDocumentJointTAF, e, TImageEssai(16).U32(0, 9).U32(4, 21).Octets});
  }
  {
    // After the relation, which links the document the fixture made.
    namespace D = DispositionDocumentJoint;
    // This record is longer than D::Taille: the 64-bit size lies behind the other fields, at
    // D::Taille itself. The buffer therefore takes TailleEnregistrement bytes, which keeps the
    // memcpy below inside it.
    std::vector<uint8_t> e(D::TailleEnregistrement, 0);
    e[D::Genre] = 1;
    EcrireTexte(e, D::NomStocke, std::string(255, 'd'));
    EcrireTexte(e, D::NomSource, "C:\\docs\\plan.pdf");
    EcrireU32(e, D::Professeur, 1);
    EcrireDouble(e, D::DateModification, 45000.5);
    // The value needs more than 32 bits, so both halves are checked: the low one, 0x23456789, at
    // 536 and the high one, 1, at 540.
    const int64_t lTaille = 0x123456789;
    std::memcpy(e.data() + D::Taille, &lTaille, 8);
    e[D::Etat] = 4;  // transfer state and bytes received stay out of the image
    EcrireU32(e, D::OctetsRecus, 77);
    EcrireTexte(e, D::Libelle, std::string(32, 'l'));
    TImageEssai i(584);
    i.U32(0, 9).U8(4, 1).Texte(5, std::string(255, 'd')).Texte(261, "C:\\docs\\plan.pdf").U32(520, 500).Double(528, 45000.5);
    i.U32(536, 0x23456789).U32(540, 1).Texte(544, std::string(32, 'l'));
    // The last argument says that a full section lists this table by record number. As 9 is
    // inserted before 3, its image then comes first.
    c.push_back({&UniteDocumentJoint, e, i.Octets, true});
  }
  {
    // Letter and SMS types are not in this program: their links are written as 0.
    namespace D = DispositionMotifAbsence;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, "MA");
    EcrireTexte(e, D::Nom, std::string(28, 'm'));
    EcrireU32(e, D::Couleur, 0x00FF8040);
    e[D::Sante] = 1, e[D::Recevable] = 2, e[D::Exterieur] = 3, e[D::NonComptee] = 4;
    // The 7 and the 8 must not reach the image. The expected image names nothing at 44 to 47 or
    // behind 48, so zeros have to be there.
    EcrireU32(e, D::LettreType, 7);
    EcrireU32(e, D::SMSType, 8);
    c.push_back({&UniteMotifAbsence, e,
                 TImageEssai(56).U32(0, 9).Texte(4, "MA").Texte(7, std::string(28, 'm')).U32(36, 0x00FF8040).U8(40, 1).U8(41, 2)
                     .U8(42, 3).U8(48, 4).Octets});
  }
  {
    namespace D = DispositionMotifAbsenceProfesseur;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Couleur, 0x123456);
    e[D::Drapeau] = 1;
    EcrireTexte(e, D::Nom, std::string(25, 'p'));
    c.push_back({&UniteMotifAbsenceProfesseur, e,
                 TImageEssai(36).U32(0, 9).U32(4, 0x123456).U8(8, 1).Texte(9, std::string(25, 'p')).Octets});
  }
  {
    namespace D = DispositionRegimeEleve;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom, "Interne");
    e[D::Drapeaux] = 5;
    c.push_back({&UniteRegimeEleve, e, TImageEssai(44).U32(0, 9).Texte(4, "Interne").U8(40, 5).Octets});
  }
  {
    namespace D = DispositionSequence;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, "S1");
    EcrireU32(e, D::Valeur1, 11);
    EcrireU32(e, D::Valeur2, 22);
    c.push_back({&UniteSequence, e, TImageEssai(16).U32(0, 9).Texte(4, "S1").U32(8, 11).U32(12, 22).Octets});
  }
  {
    namespace D = DispositionNiveau;
    // Three relations further down link a level, and each expects this record to be number 1 with
    // ident 9.
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, "TERMINALE");
    e[D::Drapeau] = 1;
    EcrireTexte(e, D::Libelle, std::string(255, 'n'));
    e[D::Drapeau2] = 2;
    c.push_back({&UniteNiveau, e, TImageEssai(276).U32(0, 9).Texte(4, "TERMINALE").U8(15, 1).Texte(16, std::string(255, 'n')).U8(272, 2).Octets, true});
  }
  {
    namespace D = DispositionOrientation;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, std::string(12, 'O'));
    e[D::Drapeau] = 1;
    c.push_back({&UniteOrientation, e, TImageEssai(20).U32(0, 9).Texte(4, std::string(12, 'O')).U8(17, 1).Octets});
  }
  {
    // Level 9 and orientation 9 are record 1 of their tables (inserted just above); the nature table holds nothing yet.
    namespace D = DispositionRelationOrientationNiveau;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Niveau, 1);
    EcrireU32(e, D::Orientation, 1);
    // The nature table is filled by a later case, so this 1 finds no record and 0 is expected at
    // 12. Moving that case up would turn the 0 into 9.
    EcrireU32(e, D::Nature, 1);
    c.push_back({&UniteRelationOrientationNiveau, e, TImageEssai(16).U32(0, 9).U32(4, 9).U32(8, 9).Octets});
  }
  {
    namespace D = DispositionSecteurDActivite;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom, "Industrie");
    EcrireU32(e, D::Ordre, 3);
    c.push_back({&UniteSecteurDActivite, e, TImageEssai(40).U32(0, 9).Texte(4, "Industrie").U32(36, 3).Octets});
  }
  {
    namespace D = DispositionSpecialite;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom, std::string(40, 's'));
    // Both links point at record 1 of tables filled by cases above, hence 9 twice. The
    // 40-character name ends at 44 and the first link starts at 48; bytes 45 to 47 are filler and
    // stay 0.
    EcrireU32(e, D::Orientation, 1);
    EcrireU32(e, D::Secteur, 1);
    EcrireTexte(e, D::Code, "ABCDE");
    c.push_back({&UniteSpecialite, e,
                 TImageEssai(64).U32(0, 9).Texte(4, std::string(40, 's')).U32(48, 9).U32(52, 9).Texte(56, "ABCDE").Octets});
  }
  // Both tables use the same record layout, so one record and one image serve for the two. The
  // letter and SMS links 4 and 5 are expected as 0, as for the absence reasons.
  for (TUniteTable* u : {&UniteNatureSanction, &UniteNaturePunition}) {
    namespace D = DispositionNature;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom, std::string(50, 'N'));
    e[D::Genre] = 3;
    EcrireU32(e, D::LettreType, 4);
    EcrireU32(e, D::SMSType, 5);
    c.push_back({u, e, TImageEssai(64).U32(0, 9).Texte(4, std::string(50, 'N')).U8(55, 3).Octets});
  }
  {
    namespace D = DispositionAgent;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, "CPE");
    EcrireTexte(e, D::Nom, std::string(25, 'a'));
    e[D::Genre] = 3;
    e[D::Selectionnable] = 1;
    // This agent is record 1 for the pupil event case near the end, which links it.
    c.push_back({&UniteAgent, e, TImageEssai(36).U32(0, 9).Texte(4, "CPE").Texte(8, std::string(25, 'a')).U8(34, 3).U8(35, 1).Octets});
  }
  {
    namespace D = DispositionLieuDossier;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom, std::string(40, 'l'));
    c.push_back({&UniteLieuDossier, e, TImageEssai(48).U32(0, 9).Texte(4, std::string(40, 'l')).Octets});
  }
  {
    namespace D = DispositionObjetDossier;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Genre] = 2;
    EcrireTexte(e, D::Libelle, "Violence");
    e[D::DossierImpose] = 1;
    EcrireU32(e, D::Couleur, 0xABCDEF);
    c.push_back({&UniteObjetDossier, e, TImageEssai(52).U32(0, 9).U8(4, 2).Texte(5, "Violence").U8(46, 1).U32(48, 0xABCDEF).Octets});
  }
  {
    namespace D = DispositionDureeSanction;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Nombre, 3);
    e[D::Unite] = 1;
    EcrireU32(e, D::Valeur, 21);
    c.push_back({&UniteDureeSanction, e, TImageEssai(16).U32(0, 9).U32(4, 3).U8(8, 1).U32(12, 21).Octets});
  }
  {
    namespace D = DispositionDepartement;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, "75");
    EcrireTexte(e, D::Nom, std::string(30, 'p'));
    c.push_back({&UniteDepartement, e, TImageEssai(40).U32(0, 9).Texte(4, "75").Texte(7, std::string(30, 'p')).Octets});
  }
  {
    namespace D = DispositionPays;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, "FRA");
    EcrireTexte(e, D::Nom, "France");
    EcrireTexte(e, D::Nationalite, std::string(30, 'f'));
    c.push_back({&UnitePays, e, TImageEssai(72).U32(0, 9).Texte(4, "FRA").Texte(8, "France").Texte(39, std::string(30, 'f')).Octets});
  }
  {
    // Departement 9 is record 1 of its table; the country link names a record that is gone.
    namespace D = DispositionLieu;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Departement, 1);
    // The country table holds two records by now, idents 9 and 3, so number 5 leads nowhere and 0
    // is expected at 8. The departement link beside it still resolves.
    EcrireU32(e, D::Pays, 5);
    EcrireTexte(e, D::Libelle, "Paris");
    c.push_back({&UniteLieu, e, TImageEssai(44).U32(0, 9).U32(4, 9).Texte(12, "Paris").Octets});
  }
  {
    namespace D = DispositionSousMatiere;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Libelle, std::string(20, 's'));
    e[D::Drapeau] = 1;
    c.push_back({&UniteSousMatiere, e, TImageEssai(32).U32(0, 9).Texte(8, std::string(20, 's')).U8(29, 1).Octets});
  }
  {
    namespace D = DispositionRelationMatiereEleve;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Genre] = 2;
    // Four different bytes make a wrong byte order visible. The value is copied as it is and,
    // unlike a link, is not looked up in a table.
    EcrireU32(e, D::Numero, 0x01020304);
    c.push_back({&UniteRelationMatiereEleve, e, TImageEssai(20).U32(0, 9).U8(4, 2).U32(16, 0x01020304).Octets});
  }
  {
    namespace D = DispositionMEF;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, "123456");
    EcrireTexte(e, D::Code2, "ABC");
    EcrireTexte(e, D::Libelle, std::string(40, 'm'));
    c.push_back({&UniteMEF, e, TImageEssai(60).U32(0, 9).Texte(4, "123456").Texte(11, "ABC").Texte(18, std::string(40, 'm')).Octets});
  }
  {
    // MEF 9 is record 1 of its table (just above).
    namespace D = DispositionRelationMatiereMEF;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::MEF, 1);
    e[D::Drapeau] = 1;
    c.push_back({&UniteRelationMatiereMEF, e, TImageEssai(16).U32(0, 9).U32(8, 9).U8(12, 1).Octets});
  }
  {
    namespace D = DispositionRelationClasseMEF;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::MEF, 1);
    c.push_back({&UniteRelationClasseMEF, e, TImageEssai(12).U32(0, 9).U32(8, 9).Octets});
  }
  {
    namespace D = DispositionSurMatiere;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Libelle, std::string(12, 'S'));
    c.push_back({&UniteSurMatiere, e, TImageEssai(20).U32(0, 9).Texte(4, std::string(12, 'S')).Octets});
  }
  {
    namespace D = DispositionFiliere;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Genre] = 1;
    EcrireTexte(e, D::Libelle, "Generale");
    EcrireU32(e, D::Valeur1, 7);
    EcrireU32(e, D::Valeur2, 8);
    c.push_back({&UniteFiliere, e, TImageEssai(32).U32(0, 9).U8(4, 1).Texte(5, "Generale").U32(24, 7).U32(28, 8).Octets});
  }
  {
    namespace D = DispositionCorrespondanceMetaMatiere;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom1, std::string(30, '1'));
    EcrireTexte(e, D::Nom2, "deux");
    EcrireTexte(e, D::Texte, std::string(50, 't'));
    c.push_back({&UniteCorrespondanceMetaMatiere, e,
                 TImageEssai(120).U32(0, 9).Texte(4, std::string(30, '1')).Texte(35, "deux").Texte(66, std::string(50, 't')).Octets});
  }
  {
    // Course links: 0 while no course is linked (the walks' own test covers real ones).
    namespace D = DispositionAnnulationCours;
    std::vector<uint8_t> e(D::Taille, 0);
    // Expected unchanged at 8: the field is a plain copy here and not a record number to turn into
    // an ident.
    EcrireU32(e, D::AbsenceProfesseur, 0xFFFFFFFF);
    // Seven bytes with one bit per week number: 0xFE leaves bit 0 clear, five 0xFF follow, and
    // 0x1F ends at bit 52. That makes 7 + 40 + 5 = 52 weeks, numbered 1 to 52.
    std::memcpy(e.data() + D::Semaines, DomaineToutesSemaines.data(), 7);
    c.push_back({&UniteAnnulationCours, e,
                 TImageEssai(20).U32(0, 9).U32(8, 0xFFFFFFFF).U8(12, 0xFE).Remplir(13, 5, 0xFF).U8(18, 0x1F).Octets});
  }
  {
    namespace D = DispositionRelationCoursSubstitut;
    std::vector<uint8_t> e(D::Taille, 0);
    // Byte 6, bit 4 is number 6 * 8 + 4 = 52, the last week of the full domain above. The weeks
    // start at image offset 12, so this byte lands at 18.
    e[D::Semaines + 6] = 0x10;
    c.push_back({&UniteRelationCoursSubstitut, e, TImageEssai(20).U32(0, 9).U8(18, 0x10).Octets});
  }
  {
    namespace D = DispositionCorrespondanceSequence;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Valeur, 12);
    EcrireTexte(e, D::Texte1, std::string(25, 'u'));
    EcrireTexte(e, D::Texte2, "M1");
    e[D::Drapeau] = 1;
    c.push_back({&UniteCorrespondanceSequence, e,
                 TImageEssai(64).U32(0, 9).U32(4, 12).Texte(8, std::string(25, 'u')).Texte(34, "M1").U8(60, 1).Octets});
  }
  {
    namespace D = DispositionJeuCoefficient;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Genre] = 2;
    EcrireTexte(e, D::Libelle, std::string(12, 'j'));
    c.push_back({&UniteJeuCoefficient, e, TImageEssai(32).U32(0, 9).U8(4, 2).Texte(16, std::string(12, 'j')).Octets});
  }
  {
    // Coefficient set 9 is record 1 (just above).
    namespace D = DispositionRelationEleveJeuCoefficient;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::JeuCoefficient, 1);
    c.push_back({&UniteRelationEleveJeuCoefficient, e, TImageEssai(16).U32(0, 9).U32(8, 9).Octets});
  }
  {
    namespace D = DispositionSimulation;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Libelle, "Essai");
    EcrireU32(e, D::Professeur, 1);
    e[D::Drapeau] = 1;
    c.push_back({&UniteSimulation, e, TImageEssai(28).U32(0, 9).Texte(4, "Essai").U32(20, 500).U8(24, 1).Octets});
  }
  {
    namespace D = DispositionRelationClasseSimulation;
    std::vector<uint8_t> e(D::Taille, 0);
    // Record 1 is the simulation inserted by the case above, so this case has to stay behind it.
    EcrireU32(e, D::Simulation, 1);
    c.push_back({&UniteRelationClasseSimulation, e, TImageEssai(12).U32(0, 9).U32(4, 9).Octets});
  }
  {
    // Without simulation: 0 at offset 8; the coefficient set still written.
    namespace D = DispositionCoefficientGeneral;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::JeuCoefficient, 1);
    // Written byte by byte, low byte first, as 0x1234 lies in little-endian memory. The image
    // keeps the two bytes in that order at 24 and 25.
    e[D::Valeur] = 0x34;
    e[D::Valeur + 1] = 0x12;
    c.push_back({&UniteCoefficientGeneral, e, TImageEssai(28).U32(0, 9).U32(12, 9).U8(24, 0x34).U8(25, 0x12).Octets});
  }
  {
    namespace D = DispositionInternetEnumere;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom, std::string(20, 'q'));
    e[D::ChoixMultiple] = 1;
    c.push_back({&UniteInternetEnumere, e, TImageEssai(28).U32(0, 9).Texte(4, std::string(20, 'q')).U8(25, 1).Octets});
  }
  {
    // Enumeration 9 is record 1 (just above); a deleted one would give 0.
    namespace D = DispositionInternetListeReponse;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Enumere, 1);
    EcrireU32(e, D::Rang, 3);
    EcrireTexte(e, D::Texte, std::string(30, 'r'));
    c.push_back({&UniteInternetListeReponse, e, TImageEssai(44).U32(0, 9).U32(4, 9).U32(8, 3).Texte(12, std::string(30, 'r')).Octets});
  }
  {
    namespace D = DispositionRelationGroupeClasse;
    std::vector<uint8_t> e(D::Taille, 0);
    // The record stays all zero. The class and group tables both have a record 1 by now, so the
    // zeros in the image come from links of 0 and not from missing tables.
    c.push_back({&UniteRelationGroupeClasse, e, TImageEssai(12).U32(0, 9).Octets});
  }
  // Guidance, absence sequences, lesson log, internet publication, follow-ups
  // and carried tables. Record 1 of a table with a case above holds ident 9;
  // the fixture puts the others' record 1 under their own idents.
  {
    namespace D = DispositionRelationNiveauMetaMatiere;
    std::vector<uint8_t> e(D::Taille, 0);
    // Niveau 1 gives 9, left by its own case, and MetaMatiere 1 gives 610 from the fixture. With
    // two different idents the image shows which link goes where.
    EcrireU32(e, D::Niveau, 1);
    EcrireU32(e, D::MetaMatiere, 1);
    EcrireU32(e, D::Ordre, 3);
    e[D::Affiche] = 1;
    c.push_back({&UniteRelationNiveauMetaMatiere, e,
                 TImageEssai(20).U32(0, 9).U32(4, 9).U32(8, 610).U32(12, 3).U8(16, 1).Octets});
  }
  {
    namespace D = DispositionOption;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Texte1, std::string(12, 'a'));
    EcrireTexte(e, D::Texte2, "b");
    EcrireTexte(e, D::Texte3, "c");
    // The three texts follow one another without filler, 13 bytes apart: 4, 17 and 30. That is a
    // length byte and 12 characters each, and the short ones leave their remaining space at 0.
    c.push_back({&UniteOption, e, TImageEssai(44).U32(0, 9).Texte(4, std::string(12, 'a')).Texte(17, "b").Texte(30, "c").Octets});
  }
  {
    std::vector<uint8_t> e(DispositionLV1::Taille, 0);
    EcrireTexte(e, DispositionLV1::Libelle, "Anglais");
    c.push_back({&UniteLV1, e, TImageEssai(20).U32(0, 9).Texte(4, "Anglais").Octets});
  }
  {
    namespace D = DispositionZone;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Valeur, 0x01020304);
    EcrireTexte(e, D::Libelle, std::string(20, 'z'));
    c.push_back({&UniteZone, e, TImageEssai(32).U32(0, 9).U32(4, 0x01020304).Texte(8, std::string(20, 'z')).Octets});
  }
  {
    namespace D = DispositionEtablissementAccueil;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, "12345678");
    EcrireTexte(e, D::Nom, std::string(30, 'n'));
    EcrireTexte(e, D::Code2, "AB");
    EcrireTexte(e, D::Nom2, std::string(20, 'm'));
    // The zone case comes just before, so record 1 has ident 9. The last text starts at 47 and
    // ends at 67, which puts this link at 68 without filler.
    EcrireU32(e, D::Zone, 1);
    c.push_back({&UniteEtablissementAccueil, e,
                 TImageEssai(72).U32(0, 9).Texte(4, "12345678").Texte(13, std::string(30, 'n')).Texte(44, "AB")
                     .Texte(47, std::string(20, 'm')).U32(68, 9).Octets});
  }
  {
    namespace D = DispositionNatureOrientation;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom, std::string(20, 'N'));
    EcrireU32(e, D::Ordre, 7);
    c.push_back({&UniteNature, e, TImageEssai(32).U32(0, 9).Texte(4, std::string(20, 'N')).U32(28, 7).Octets});
  }
  // Five tables share this layout of two links. UniteRelationSpecialiteOption comes first because
  // its own record 1 must have ident 9 before a later table of the loop links to it.
  for (TUniteTable* u : {&UniteRelationSpecialiteOption, &UniteRelationOptionEtablissementAccueil,
                         &UniteRelationEtablissementAccueilLV1, &UniteRelationSpecialiteEtablissementAccueil,
                         &UniteRelationOrientationEtablissementAccueil}) {
    // Both ends are record 1 of tables whose cases ran above (speciality-option pair included).
    namespace D = DispositionRelationOrientations;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Premier, 1);
    EcrireU32(e, D::Second, 1);
    c.push_back({u, e, TImageEssai(12).U32(0, 9).U32(4, 9).U32(8, 9).Octets});
  }
  {
    namespace D = DispositionSequenceAbsence;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, "M1");
    // A time of day as a fraction of a day. 8.0 / 24 has no exact binary form, but record and
    // image use the same expression, so their bits agree.
    EcrireDouble(e, D::Debut, 8.0 / 24);
    EcrireDouble(e, D::Fin, 9.0 / 24);
    EcrireTexte(e, D::TexteDebut, "08:00");
    EcrireTexte(e, D::TexteFin, "09:00");
    e[D::Partie] = 2;
    c.push_back({&UniteSequenceAbsence, e,
                 TImageEssai(40).U32(0, 9).Texte(4, "M1").Double(8, 8.0 / 24).Double(16, 9.0 / 24).Texte(24, "08:00")
                     .Texte(30, "09:00").U8(36, 2).Octets,
                 true});
  }
  {
    std::vector<uint8_t> e(DispositionActeurDossier::Taille, 0);
    EcrireTexte(e, DispositionActeurDossier::Nom, std::string(40, 'A'));
    c.push_back({&UniteActeurDossier, e, TImageEssai(48).U32(0, 9).Texte(4, std::string(40, 'A')).Octets});
  }
  {
    std::vector<uint8_t> e(DispositionCategorieCahierDeTexte::Taille, 0);
    EcrireTexte(e, DispositionCategorieCahierDeTexte::Nom, std::string(150, 'c'));
    c.push_back({&UniteCategorieCahierDeTexte, e, TImageEssai(156).U32(0, 9).Texte(4, std::string(150, 'c')).Octets});
  }
  {
    std::vector<uint8_t> e(DispositionTexte::Taille, 0);
    EcrireTexte(e, DispositionTexte::Bloc, std::string(255, 'x'));
    // The number is expected back as it stands. It is not turned into an ident, as the links of
    // other tables are.
    EcrireU32(e, DispositionTexte::Suivant, 0xABCD);
    c.push_back({&UniteTexte, e, TImageEssai(264).U32(0, 9).Texte(4, std::string(255, 'x')).U32(260, 0xABCD).Octets});
  }
  {
    namespace D = DispositionCahierDeTexte;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Titre, std::string(255, 't'));
    // Record number 1 is used in three tables. The category and the text inserted by the two cases
    // above give 9 at 260 and 264, and the fixture's course gives 750 at 268.
    EcrireU32(e, D::Categorie, 1);
    EcrireU32(e, D::Contenu, 1);
    EcrireU32(e, D::Cours, 1);
    TImageEssai i(280);
    i.U32(0, 9).Texte(4, std::string(255, 't')).U32(260, 9).U32(264, 9).U32(268, 750).U8(279, 1);
    // Record and image are filled in one statement so that both get the same byte. The values 1 to
    // 7 run from 272 to 278, right up to the flag at 279, so neither a shift nor a reversal goes
    // unseen.
    for (int k = 0; k < 7; ++k) e[D::Semaines + k] = static_cast<uint8_t>(k + 1), i.U8(272 + k, static_cast<uint8_t>(k + 1));
    e[D::Publie] = 1;
    c.push_back({&UniteCahierDeTexte, e, i.Octets, true});
  }
  {
    namespace D = DispositionTravailAFaire;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Valeur1, 0x11111111);
    EcrireU32(e, D::Valeur2, 0x22222222);
    EcrireTexte(e, D::Libelle, "Exercice 3");
    e[D::Drapeau] = 1;
    // Lesson-log record 1 exists since the case above. Run before it, this link would be written
    // as 0 instead of 9.
    EcrireU32(e, D::CahierDeTexte, 1);
    c.push_back({&UniteTravailAFaire, e,
                 TImageEssai(280).U32(0, 9).U32(8, 0x11111111).U32(12, 0x22222222).Texte(16, "Exercice 3").U8(272, 1)
                     .U32(276, 9).Octets,
                 true});
  }
  {
    namespace D = DispositionModeleTravailAFaire;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Professeur, 1);
    EcrireTexte(e, D::Texte, std::string(200, 'm'));
    e[D::Drapeau] = 1;
    c.push_back({&UniteModeleTravailAFaire, e,
                 TImageEssai(212).U32(0, 9).U32(4, 500).Texte(8, std::string(200, 'm')).U8(209, 1).Octets});
  }
  {
    namespace D = DispositionInternetRelationClasseInfosDiverses;
    std::vector<uint8_t> e(D::Taille, 0);
    // Both ends are fixture records with different idents, 710 and 680, so a swap of the two
    // fields would show.
    EcrireU32(e, D::Information, 1);
    EcrireU32(e, D::Classe, 1);
    c.push_back({&UniteInternetRelationClasseInfosDiverses, e, TImageEssai(12).U32(0, 9).U32(4, 710).U32(8, 680).Octets});
  }
  {
    // The group comes first in this one.
    namespace D = DispositionInternetRelationGroupeInfosDiverses;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Groupe, 1);
    EcrireU32(e, D::Information, 1);
    c.push_back({&UniteInternetRelationGroupeInfosDiverses, e, TImageEssai(12).U32(0, 9).U32(4, 690).U32(8, 710).Octets});
  }
  {
    // No text: ident 0; the answer set is copied bit for bit.
    namespace D = DispositionInternetReponseQuestionnaire;
    std::vector<uint8_t> e(D::Taille, 0);
    // The questionnaire link resolves to the same 710 as the information links above, and the
    // pupil link gives the fixture's 700.
    EcrireU32(e, D::Questionnaire, 1);
    EcrireU32(e, D::Eleve, 1);
    EcrireDouble(e, D::DateReponse, 45000.5);
    // Bits 0 and 7 are set in the first byte and bit 6 * 8 + 7 = 55 in the seventh, expected at 24
    // and 30. The bytes between them stay 0.
    e[D::ReponseEnumeree] = 0x81;
    e[D::ReponseEnumeree + 6] = 0x80;
    e[D::SurInternet] = 1;
    c.push_back({&UniteInternetReponseQuestionnaire, e,
                 TImageEssai(40).U32(0, 9).U32(4, 710).U32(8, 700).Double(16, 45000.5).U8(24, 0x81).U8(30, 0x80)
                     .U8(36, 1).Octets});
  }
  {
    std::vector<uint8_t> e(DispositionInternetAliment::Taille, 0);
    EcrireTexte(e, DispositionInternetAliment::Nom, std::string(100, 'a'));
    e[DispositionInternetAliment::Plat] = 3;
    c.push_back({&UniteInternetAliment, e, TImageEssai(108).U32(0, 9).Texte(4, std::string(100, 'a')).U8(105, 3).Octets});
  }
  {
    namespace D = DispositionInternetRepas;
    std::vector<uint8_t> e(D::Taille, 0);
    // Doubles lie on multiples of 8 in the images, so the date is at 8 and bytes 4 to 7 stay 0.
    // The full name then takes 16 to 166 and the flag comes at 167.
    EcrireDouble(e, D::Date, 45001.0);
    EcrireTexte(e, D::Nom, std::string(150, 'r'));
    e[D::Publie] = 1;
    c.push_back({&UniteInternetRepas, e,
                 TImageEssai(168).U32(0, 9).Double(8, 45001.0).Texte(16, std::string(150, 'r')).U8(167, 1).Octets});
  }
  {
    namespace D = DispositionInternetEvenement;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Titre, std::string(20, 'T'));
    // The title ends at 24 and the first double starts at 32, with filler between. The dates and
    // the hours are four different values, so none can stand in for another unnoticed.
    EcrireDouble(e, D::DateDebut, 45000);
    EcrireDouble(e, D::DateFin, 45001);
    EcrireDouble(e, D::HeureDebut, 0.25);
    EcrireDouble(e, D::HeureFin, 0.5);
    e[D::SansHoraire] = 1;
    EcrireU32(e, D::Couleur, 0xFF00);
    EcrireTexte(e, D::Commentaire, std::string(255, 'c'));
    e[D::Publie] = 1;
    c.push_back({&UniteInternetEvenement, e,
                 TImageEssai(336).U32(0, 9).Texte(4, std::string(20, 'T')).Double(32, 45000).Double(40, 45001)
                     .Double(48, 0.25).Double(56, 0.5).U8(64, 1).U32(68, 0xFF00).Texte(72, std::string(255, 'c'))
                     .U8(328, 1).Octets});
  }
  {
    // Twelve monthly counts, month 1 first.
    namespace D = DispositionStatsUtilisateurInternet;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Espace] = 2;
    EcrireU32(e, D::Responsable, 1);
    EcrireU32(e, D::Connexions, 55);
    TImageEssai i(64);
    i.U32(0, 9).U8(4, 2).U32(8, 730).U32(12, 55);
    // Month 1 holds 1 and lies at 16; month 12 holds 12 and lies at 16 + 4 * 11 = 60, which ends
    // the 64-byte image.
    for (uint32_t k = 0; k < 12; ++k) EcrireU32(e, D::Mois + 4 * k, k + 1), i.U32(16 + 4 * k, k + 1);
    c.push_back({&UniteStatsUtilisateurInternet, e, i.Octets});
  }
  {
    namespace D = DispositionStatsPageInternet;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Onglet] = 3;
    e[D::Espace] = 4;
    EcrireDouble(e, D::Date, 45002.25);
    EcrireU32(e, D::Acces, 10);
    EcrireU32(e, D::Vues, 20);
    EcrireDouble(e, D::TempsSurPage, 1.5);
    c.push_back({&UniteStatsPageInternet, e,
                 TImageEssai(32).U32(0, 9).U8(4, 3).U8(5, 4).Double(8, 45002.25).U32(16, 10).U32(20, 20).Double(24, 1.5)
                     .Octets});
  }
  {
    namespace D = DispositionPublicationSurInternet;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Valeur1, 1);
    EcrireTexte(e, D::Texte1, std::string(30, 'a'));
    EcrireU32(e, D::Valeur2, 2);
    e[D::Drapeau1] = 1;
    EcrireTexte(e, D::Texte2, std::string(80, 'b'));
    EcrireTexte(e, D::Texte3, std::string(80, 'c'));
    e[D::Drapeau2] = 1;
    EcrireU32(e, D::Valeur3, 3);
    EcrireU32(e, D::Valeur4, 4);
    TImageEssai i(220);
    i.U32(0, 9).U32(4, 1).Texte(8, std::string(30, 'a')).U32(40, 2).U8(44, 1).Texte(45, std::string(80, 'b'))
        .Texte(126, std::string(80, 'c')).U8(207, 1).U32(208, 3).U32(212, 4);
    // The four flags form a block at 216 to 219 and hold 1 to 4, so their order is checked too.
    for (int k = 0; k < 4; ++k) e[D::Drapeaux + k] = static_cast<uint8_t>(k + 1), i.U8(216 + k, static_cast<uint8_t>(k + 1));
    c.push_back({&UnitePublicationSurInternet, e, i.Octets});
  }
  {
    namespace D = DispositionActionDeSuivi;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Ordre, 2);
    EcrireTexte(e, D::Code, "LET");
    EcrireTexte(e, D::Libelle, std::string(25, 'L'));
    e[D::Envoi] = 1;
    c.push_back({&UniteActionDeSuivi, e,
                 TImageEssai(44).U32(0, 9).U32(4, 2).Texte(8, "LET").Texte(14, std::string(25, 'L')).U8(40, 1).Octets});
  }
  {
    // A guardian letter: first four bytes zero, the ident at 4, the guardian's
    // ident at 12; the letter-type table holds nothing here, so 0 at 24.
    namespace D = DispositionCourrierEnvoye;
    std::vector<uint8_t> e(D::Taille, 0);
    // Marks the first four bytes of the record. The expected image has 0 there, which shows that
    // they are not copied.
    EcrireU32(e, 0, 0x55555555);
    // The kind of recipient decides in which table the number below is looked up. Here 730 is
    // expected, the ident of guardian record 1, and not the 700 of pupil record 1.
    e[D::GenreDestinataire] = D::Responsable;
    EcrireU32(e, D::Destinataire, 1);
    EcrireDouble(e, D::Valeur, 45003.5);
    EcrireU32(e, D::LettreType, 1);
    EcrireTexte(e, D::Texte1, std::string(50, '1'));
    EcrireTexte(e, D::Texte2, "douze");
    CasImage lCas{&UniteCourrierEnvoye, e,
                  TImageEssai(96).U32(4, 9).U8(8, 2).U32(12, 730).Double(16, 45003.5).Texte(28, std::string(50, '1'))
                      .Texte(79, "douze").Octets};
    // The section test reads the second record's ident at this offset; the other cases keep the
    // default 0. It is set by name, as the members before it are already filled by position.
    lCas.OffsetIdent = 4;
    c.push_back(lCas);
  }
  {
    namespace D = DispositionCategorieSuivi;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Libelle, std::string(40, 'k'));
    EcrireU32(e, D::Couleur, 0x00C0FFEE);
    c.push_back({&UniteCategorieSuivi, e, TImageEssai(52).U32(0, 9).Texte(4, std::string(40, 'k')).U32(48, 0x00C0FFEE).Octets});
  }
  {
    // The label comes before the category in the image.
    namespace D = DispositionEvenement;
    std::vector<uint8_t> e(D::Taille, 0);
    // Category 1 is the record of the case above. The label runs from 4 to 54, so the link lands
    // on 56.
    EcrireU32(e, D::Categorie, 1);
    EcrireTexte(e, D::Libelle, std::string(50, 'v'));
    c.push_back({&UniteEvenement, e, TImageEssai(60).U32(0, 9).Texte(4, std::string(50, 'v')).U32(56, 9).Octets});
  }
  {
    namespace D = DispositionEvenementEleve;
    std::vector<uint8_t> e(D::Taille, 0);
    // Three links into three tables: the pupil is the fixture's 700, while the event and the agent
    // were inserted by cases above and give 9 each.
    EcrireU32(e, D::Eleve, 1);
    EcrireU32(e, D::Evenement, 1);
    EcrireU32(e, D::Agent, 1);
    EcrireDouble(e, D::Valeur, -2.5);
    e[D::Drapeau1] = 1;
    e[D::Drapeau2] = 2;
    EcrireTexte(e, D::Commentaire, std::string(50, 'w'));
    c.push_back({&UniteEvenementEleve, e,
                 TImageEssai(80).U32(0, 9).U32(4, 700).U32(8, 9).U32(12, 9).Double(16, -2.5).U8(24, 1).U8(25, 2)
                     .Texte(26, std::string(50, 'w')).Octets});
  }
  {
    namespace D = DispositionCommentaireOrientation;
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Drapeau] = 1;
    EcrireTexte(e, D::Libelle, std::string(255, 'o'));
    EcrireU32(e, D::Eleve, 1);
    c.push_back({&UniteCommentaireOrientation, e,
                 TImageEssai(268).U32(0, 9).U8(4, 1).Texte(5, std::string(255, 'o')).U32(264, 700).Octets});
  }
  {
    // The fifteen blocks travel bit for bit.
    namespace D = DispositionModeleOrientation;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom, "Modele 3e");
    TImageEssai i(692);
    i.U32(0, 9).Texte(4, "Modele 3e");
    // Fifteen numbers, 100 to 114, take 16 to 75, and fifteen flags, 0 to 14, take 76 to 90. Byte
    // 91 is filler before the blocks at 92.
    for (uint32_t k = 0; k < 15; ++k) {
      EcrireU32(e, D::Valeurs + 4 * k, 100 + k), i.U32(16 + 4 * k, 100 + k);
      e[D::Drapeaux + k] = static_cast<uint8_t>(k), i.U8(76 + k, static_cast<uint8_t>(k));
    }
    // 600 bytes are fifteen blocks of 40. k * 7 wraps at 256: k = 37 gives 259, stored as 3. From
    // one block to the next the pattern moves by 280 - 256 = 24, so a block in the wrong place
    // would show.
    for (uint32_t k = 0; k < 600; ++k)
      e[D::Blocs + k] = static_cast<uint8_t>(k * 7), i.U8(92 + k, static_cast<uint8_t>(k * 7));
    c.push_back({&UniteModeleOrientation, e, i.Octets});
  }
  {
    namespace D = DispositionRelationNiveauPeriode;
    std::vector<uint8_t> e(D::Taille, 0);
    // Level record 1 still has ident 9 this late because a case empties only its own table. The
    // period comes from the fixture and gives 800.
    EcrireU32(e, D::Niveau, 1);
    EcrireU32(e, D::Periode, 1);
    c.push_back({&UniteRelationNiveauPeriode, e, TImageEssai(12).U32(0, 9).U32(4, 9).U32(8, 800).Octets});
  }
  {
    namespace D = DispositionSequenceGrille;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Code, "S1");
    e[D::Affichee] = 1;
    e[D::Drapeau] = 2;
    c.push_back({&UniteSequenceGrille, e, TImageEssai(12).U32(0, 9).Texte(4, "S1").U8(7, 1).U8(8, 2).Octets});
  }
  {
    namespace D = DispositionValeurEleve;
    std::vector<uint8_t> e(D::Taille, 0);
    // Copied unchanged to 4, while the pupil number behind it is turned into 700.
    EcrireU32(e, D::Valeur, 0xDEADBEEF);
    EcrireU32(e, D::Eleve, 1);
    c.push_back({&UniteValeurEleve, e, TImageEssai(12).U32(0, 9).U32(4, 0xDEADBEEF).U32(8, 700).Octets});
  }
  {
    namespace D = DispositionFamille;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom, std::string(16, 'F'));
    // 255 characters are the most that a length byte can count. The name's 16 characters put the
    // path at 21; it ends at 276, and 277 to 279 are filler.
    EcrireTexte(e, D::Chemin, std::string(255, '/'));
    c.push_back({&UniteFamille, e, TImageEssai(280).U32(0, 9).Texte(4, std::string(16, 'F')).Texte(21, std::string(255, '/')).Octets});
  }
  return c;
}

// The table units are global, so the fixture makes the linked records before a test and frees the
// tables after it. The idents it hands out all differ, so an image shows in which table a link was
// resolved.
class ImagesReferences : public ::testing::Test {
protected:
  // Each insert goes into a newly created table and so gets record number 1, the number the cases
  // store in their links.
  void SetUp() override
  {
    // Linked records: teacher 500 and family 9, each record number 1 of its table.
    UniteProfesseur.CreerTable();
    InsererEnregistrement(UniteProfesseur, 500, std::vector<uint8_t>(DispositionProfesseur::Taille, 0));
    UniteFamilleGenerique.CreerTable();
    // The same ident as in the family case, so a family link gives 9 whether or not that case has
    // run.
    InsererEnregistrement(UniteFamilleGenerique, 9, std::vector<uint8_t>(DispositionFamilleGenerique::Taille, 0));
    UniteDocumentJoint.CreerTable();
    // The longer record size is needed here, because the 64-bit size lies behind
    // DispositionDocumentJoint::Taille.
    InsererEnregistrement(UniteDocumentJoint, 21, std::vector<uint8_t>(DispositionDocumentJoint::TailleEnregistrement, 0));
    // Record 1 of the linked tables that have no case here, under idents of their own.
    for (auto [u, lIdent] : std::initializer_list<std::pair<TUniteTable*, uint32_t>>{
             {&UniteMetaMatiere, 610}, {&UniteClasse, 680}, {&UniteGroupe, 690}, {&UniteEleve, 700},
             {&UniteInternetInformationsDiverses, 710}, {&UniteResponsable, 730}, {&UniteCours, 750},
             {&UnitePeriode, 800}}) {
      u->CreerTable();
      // No content is passed: the links use just the record's number and its ident.
      InsererEnregistrement(*u, lIdent, {});
    }
  }
  void TearDown() override
  {
    // A table left behind would change the next test. LibelleLieu, for one, expects to start
    // without a place table.
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  // Built with false for the whole test. The deletion test makes a second one with true and reads
  // the requests from that.
  TCaptureLien lien{false};
};
}  // namespace ImagesReferences_test_detail
using ImagesReferences_test_detail::ImagesReferences;

// A case stores its record and compares the image, then writes a section holding a second record,
// then reads the image back. The table stays filled afterwards, since later cases link to its
// record 1.
TEST_F(ImagesReferences, RecordGivesItsImageAndSection)
{
  for (auto& c : ImagesReferences_test_detail::Cas()) {
    TUniteTable& u = *c.Unite;
    SCOPED_TRACE(u.Description().Nom);
    EXPECT_EQ(u.Description().TailleImage, c.Image.size());
    // The fixture may have created this table already. Freeing it gives the empty section checked
    // next and lets ident 9 become record 1 again.
    u.LibererTable();
    EXPECT_EQ(SectionTable(u), "");  // no table: nothing written
    u.CreerTable();
    // 0 would mean that nothing was inserted. ASSERT then leaves the whole test, because the
    // checks below and the cases that link here depend on this record.
    ASSERT_NE(InsererEnregistrement(u, 9, c.Enregistrement), 0u);
    // The insert leaves the new record current, and ImageCourante takes that one.
    EXPECT_EQ(ImageCourante(u), c.Image);
    // Ident 3 goes in after 9 but sorts before it, so the two possible section orders differ. The
    // size is TailleMemoire because a record can be longer than its Taille, as the joined document
    // shows.
    ASSERT_NE(InsererEnregistrement(u, 3, std::vector<uint8_t>(u.Description().TailleMemoire, 0)), 0u);
    const std::string s = SectionTable(u);
    ASSERT_EQ(s.size(), u.TailleSection(2));
    // Start of the image of 9 in the section: 0 in record order, or behind the image of 3 in ident
    // order. For the 44-byte enumeration that is 44.
    const size_t lPosition9 = c.OrdreEnregistrement ? 0 : c.Image.size();
    // The image of 3 starts at the size minus that position: 44 - 44 = 0 in ident order, or the
    // full size when 9 comes first. One byte is enough, as the low byte of the ident comes first
    // and 3 fits in it.
    EXPECT_EQ(s[c.Image.size() - lPosition9 + c.OffsetIdent], 3);
    EXPECT_EQ(s.substr(lPosition9, c.Image.size()), std::string(c.Image.begin(), c.Image.end()));
    std::vector<uint8_t> lRelu(u.Description().TailleMemoire), lImage(c.Image.size());
    // From image to record and back to an image. The records are not compared, since fields such
    // as the transfer state are absent from the image. What the image does carry has to come back
    // whole, with idents turned into record numbers and back again.
    u.DepuisEnregistrementFichier(c.Image.data(), lRelu.data());
    u.VersEnregistrementFichier(lRelu.data(), lImage.data(), 0, 1);
    EXPECT_EQ(lImage, c.Image);
  }
}

// Takes LibelleLieu through three results: empty text without a place table, label with code, and
// label alone.
TEST_F(ImagesReferences, LibelleLieu)
{
  std::string t = "x";
  // No place table exists yet. The old content must be cleared even though the routine returns
  // early.
  LibelleLieu(t);
  EXPECT_EQ(t, "");
  UniteDepartement.CreerTable();
  UniteLieu.CreerTable();
  std::vector<uint8_t> d(DispositionDepartement::Taille, 0);
  EcrireTexte(d, DispositionDepartement::Code, "75");
  // The insert returns the record number, and the link below needs that number, not the ident 4.
  const uint32_t lParis = InsererEnregistrement(UniteDepartement, 4, d);
  std::vector<uint8_t> l(DispositionLieu::Taille, 0);
  EcrireTexte(l, DispositionLieu::Libelle, "Paris");
  EcrireU32(l, DispositionLieu::Departement, lParis);
  // The place just inserted is the current one, which is what LibelleLieu reads, so no move is
  // needed.
  InsererEnregistrement(UniteLieu, 1, l);
  LibelleLieu(t);
  EXPECT_EQ(t, "Paris (75)");
  // The same buffer, changed, becomes a second place. With link 0 the code from the first label
  // must not remain in the text.
  EcrireU32(l, DispositionLieu::Departement, 0);
  // The escape stands for a single byte and ends before the v, which is no hexadecimal digit.
  // Followed by a letter from a to f, it would have swallowed that letter too.
  EcrireTexte(l, DispositionLieu::Libelle, "Gen\xE8ve");
  InsererEnregistrement(UniteLieu, 2, l);
  LibelleLieu(t);
  EXPECT_EQ(t, "Gen\xE8ve");
}

TEST_F(ImagesReferences, RelationGroupeClasseDeleteOnlyWhenLinked)
{
  // A second capture, made with true, for this test only. The requests checked below are read from
  // it and not from the fixture's.
  TCaptureLien lConnecte(true);
  UniteRelationGroupeClasse.CreerTable();
  std::vector<uint8_t> e(DispositionRelationGroupeClasse::Taille, 0);
  // Numbers 4 and 6 have no class or group record behind them; the deletion finds the pair in the
  // relation table itself.
  EcrireU32(e, DispositionRelationGroupeClasse::Classe, 4);
  EcrireU32(e, DispositionRelationGroupeClasse::Groupe, 6);
  InsererEnregistrement(UniteRelationGroupeClasse, 31, e);
  // The class matches but the group does not, and both have to. The empty list also shows that the
  // insert above sent no request.
  SupprimerRelationGroupeClasseDe(4, 7);
  EXPECT_TRUE(lConnecte.Requetes.empty());
  SupprimerRelationGroupeClasseDe(4, 6);
  ASSERT_EQ(lConnecte.Requetes.size(), 1u);
  EXPECT_EQ(lConnecte.Requetes[0].Code, CM_SUPPRIMER_RELATION_GROUPE_CLASSE);
  // The request names the relation by its ident, 31, not by its record number.
  EXPECT_EQ(lConnecte.Requetes[0].Valeur, 31u);
}

// Uses global lists and no table, so it runs without the fixture.
TEST(ListesReferences, ViderTableauxListesTwiceIsHarmless)
{
  // One list of the middle block gets an element: the first call has something to free, and the
  // second finds that list already empty.
  LongSetAjouter(5, TableauxListes[1][3]);
  ViderTableauxListes();
  ViderTableauxListes();
  EXPECT_EQ(TableauxListes[1][3].Nombre, 0);
  // Frees the nine lists and writes the five settings again, so the result does not depend on what
  // an earlier use left there.
  InitialiserEnregistrementListes();
  EXPECT_EQ(EnregistrementListes.Reglages, (std::array<uint8_t, 5>{3, 7, 15, 0, 0}));
}
