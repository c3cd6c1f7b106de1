#pragma once
// The model file versions, one per game generation. The same names stand for the generations
// in class and function names (CXmodelUO, WriteObjUO). What differs between them stands in
// the generation table (Generation.h).

namespace corvane {

enum ModelVersion : int {
    kVersionUO = 14,    // CoD and CoD:UO
    kVersionCoD2 = 20,  // CoD2
    kVersionCoD4 = 25,  // CoD4 and CoD5
    kVersionCoDBO = 62, // CoD BO
};

// Whether a model class exists for the version (a row of the generation table).
bool IsModelVersion(int version);

} // namespace corvane
