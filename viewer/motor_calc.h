#pragma once
// Motor performance from the loaded log's Z acceleration and the two masses the user typed:
// burn start and end, total and specific impulse, mean and peak thrust.
#include <cstdint>
#include <string>

class TFlightLog;

struct TMotorResult {
  bool Ok = false;
  // When not Ok: the warning to show and the control to focus ("edt1", "kEdit1" or empty).
  std::string Message;
  std::string FocusControl;

  int32_t BurnStart = 0;  // samples (hundredths of a second)
  int32_t BurnEnd = 0;
  float BurnTime = 0;         // samples
  float TotalImpulse = 0;     // kgf*s
  float SpecificImpulse = 0;  // s
  float MeanThrust = 0;       // kgf
  float PeakThrust = 0;       // kgf
};

inline constexpr const char* EnterRocketMassText = "     Введите вес ракеты!     ";
inline constexpr const char* EnterFuelMassText = "     Введите вес топлива!     ";
inline constexpr const char* BurnEndNotFoundText = "Внимание. Окончание работы двигателя не найдено!";

TMotorResult ComputeMotorParameters(const TFlightLog& Log, double RocketMass, double FuelMass);

// The texts the summary panel and the motor group show; Kilograms picks "Килограммы".
struct TMotorTexts {
  std::string BurnTime;
  std::string SpecificImpulse, SpecificImpulseUnit;
  std::string TotalImpulse, TotalImpulseUnit;
  std::string MeanThrust, PeakThrust, ThrustUnit;
};
TMotorTexts ShowMotorResults(const TMotorResult& Result, bool Kilograms);
