// LocalisedTexts.h - every localised table of the panel and the editor, in one include.
#pragma once

#include "panel/texts/Hints.h"
#include "panel/texts/Languages.h"
#include "panel/texts/Localised.h"
#include "panel/texts/ParamTexts.h"
#include "panel/texts/TourTexts.h"
