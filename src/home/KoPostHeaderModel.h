#pragma once

#include "foundation/ModelMapper.h"

// A stored file as the service describes it after a post: its id, what it is
// for and where it lies.
struct KoPostHeaderModel {
    QString id;
    QString purpose;
    QString fileAddress;

    KO_MODEL_FIELDS(id, purpose, fileAddress)
};
