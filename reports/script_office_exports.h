// The office export half of the scripts' substitution and chart built-ins:
// the run's substitution set is a TSubstitutionSet, and the template fill
// and chart export go through lvsheet with it.
#pragma once

// Fills the script language's office export hooks.
void InstallScriptOfficeExports();
