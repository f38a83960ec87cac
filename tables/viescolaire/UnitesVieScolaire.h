// Unit of the school-life tables (memberships, appraisals and history,
// exemptions and meals, holidays, absences), for the tables' unit list.
#pragma once

void EnregistrerUnitesVieScolaire();
