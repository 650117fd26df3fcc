#pragma once
// The program's windows after the main one: each made as the program makes it (a class of its own
// where it has one, else a plain form from its layout), in the program's order.
class TForm1;

// Makes every other window of the program and keeps each in Main->Windows by its class name.
void CreateProgramWindows(TForm1* Main);
