// The chart object joins the script language: its maker, its methods with
// their argument forms (form 150 for appending a value) and the built-in
// function that makes an unnamed chart.
#pragma once

// Installs the maker and the registration hooks; BuiltinsInit then
// registers the forms and the function. Done at start-up, before the
// built-ins are registered.
void InstallChartObject();
