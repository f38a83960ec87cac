// Table numbers (base registry order) of the people tables and of the tables they link.
#pragma once

#include <cstdint>

namespace NumeroTable {
// A value serves in several places at once: InfosProfesseur, 6, is the number in that table's own
// description, the target of the teacher's Infos link and the number given when a local change is
// announced. Two tables sharing a value could not be told apart by their links. The groups follow
// subjects and not numbers, so values jump about (Niveau is 1, yet stands among the second group),
// and a new number has to be checked against all the groups. Civilite is 0, so zero is a real
// table number here and cannot stand for "no table".
constexpr int16_t Civilite = 0, ExamenScolaire = 2, Bulletin = 4, AutorisationProfesseur = 5, InfosProfesseur = 6,
                  Professeur = 7, Classe = 8, MEF = 17, Etablissement = 20, Pays = 21, Lieu = 23, Enumeration = 24,
                  RegimeEleve = 25, Situation = 26, Responsable = 27, Entreprise = 28, MaitreDeStage = 29, Eleve = 32,
                  TelephoneEleve = 34, Famille = 60, InternetEvenement = 132, InternetRelationEvenementProfesseur = 135;
// Reference, carried and relay-facing tables.
constexpr int16_t TexteDouble = 3, Departement = 22, FamilleGenerique = 99, AppreciationGenerique = 100,
                  BasesProfesseurs = 90, CahierDeTexte = 140, TravailAFaire = 142, DocumentJoint = 143,
                  RelationDocumentJointTAF = 144, LettreType = 54, SMSType = 56, MotifAbsence = 59,
                  MotifAbsenceProfesseur = 137, Sequence = 67, Niveau = 1, Orientation = 69, Nature = 70,
                  RelationOrientationNiveau = 71, SecteurDActivite = 72, Specialite = 73, Agent = 92,
                  LieuDossier = 117, ObjetDossier = 119, DureeSanction = 122, NaturePunition = 123,
                  NatureSanction = 125, SurMatiere = 11, Matiere = 12, SousMatiere = 13,
                  RelationClasseMEF = 18, RelationMatiereMEF = 19, RelationMatiereEleve = 35,
                  CorrespondanceMetaMatiere = 98, Filiere = 102, Cours = 64, AbsenceProfesseur = 138,
                  AnnulationCours = 147, RelationCoursSubstitut = 146, CorrespondanceSequence = 68,
                  Periode = 30, JeuCoefficient = 31, RelationEleveJeuCoefficient = 33, Simulation = 47,
                  CoefficientGeneral = 48, RelationClasseSimulation = 49, Groupe = 9, RelationGroupeClasse = 42,
                  InternetEnumere = 105, InternetListeReponse = 107;
// School life and discipline tables, and the tables their links reach.
constexpr int16_t Absence = 58, Retard = 61, MotifRetard = 62, CourrierEnvoye = 55, ActionDeSuivi = 93,
                  EvenementEleve = 96, Suivis = 97, Dispense = 103, ActeurDossier = 118,
                  Dossier = 120, Communication = 121, Punition = 124, Sanction = 126, ElementDossier = 127;
// Guidance, absence sequences, lesson log, internet publication, follow-up and carried tables.
constexpr int16_t RelationNiveauMetaMatiere = 14, SequenceAbsence = 53, SequenceGrille = 66,
                  LV1 = 79, RelationEtablissementAccueilLV1 = 80, RelationOrientationEtablissementAccueil = 81,
                  RelationSpecialiteEtablissementAccueil = 82, RelationSpecialiteOption = 83,
                  RelationOptionEtablissementAccueil = 84, ModeleOrientation = 85, CategorieSuivi = 94, Evenement = 95, ValeurEleve = 101, Texte = 104,
                  InternetInformationsDiverses = 106, InternetReponseQuestionnaire = 108,
                  InternetRelationClasseInfosDiverses = 109, InternetRelationGroupeInfosDiverses = 110,
                  StatsUtilisateurInternet = 111, StatsPageInternet = 112, InternetAliment = 129, InternetRepas = 130, PublicationSurInternet = 136,
                  CategorieCahierDeTexte = 139, ModeleTravailAFaire = 141, RelationNiveauPeriode = 145;
// School life: memberships, appraisals and history, calendar events, absences.
constexpr int16_t RelationClasseEleve = 36, AppreciationAnnuelle = 46, JourFerie = 50, AbsenceFormatGEP = 52,
                  AbsenceRepas = 65, Historique = 91;
}
