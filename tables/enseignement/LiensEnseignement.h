// The teaching tables answer the procedures other families of tables call:
// the teacher a pupil has at a moment (discipline), the group services'
// class parts when a pupil changes class (class memberships).
#pragma once

void RelierEnseignement();
