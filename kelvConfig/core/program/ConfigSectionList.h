// The configuration-file sections the program has, in one place: a page
// that keeps a section adds it here.
#pragma once

class ConfigSections;

void addBuiltInSections(ConfigSections &sections);
