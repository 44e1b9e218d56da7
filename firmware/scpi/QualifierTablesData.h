// Limits of the qualifiers MIN, MAX and DEF (and RANGE) per command id.
// Columns: id, type, precision, format letter, default, minimum, maximum, capacity flags.
#pragma once

#include "firmware/scpi/QualifierTables.h"

// clang-format off
namespace scpi_data {

inline constexpr QualLimitRow kQualNumericRows[] = {
    {1003, kQualDbl, 6, 'e', 0, -1.01e-10, 1e-10, 0},  // :INSTrument:SKEW
    {1004, kQualS32, -1, 'g', 0, 0, 0, kQualMinIsMinusCapacity | kQualMaxIsCapacity},  // :INSTrument:COUPle:OFFSet
    {1005, kQualDbl, 6, 'e', 0, -3.6e-09, 3.6e-09, 0},  // :INSTrument:COUPle:SKEW
    {1008, kQualS32, -1, 'g', 0, 0, 0, kQualMinIsMinusCapacity | kQualMaxIsCapacity},  // :XINStrument:OFFSet
    {1015, kQualDbl, 6, 'e', 0, -5.6e-09, 5.6e-09, 0},  // :XINStrument:SKEW
    {1018, kQualFlt, -1, 'f', 1.6, -5, 5, 0},  // :ARM[:SEQuence]:LEVel
    {1027, kQualU32, -1, 'g', 1, 1, 8000000, 0},  // :TRIGger[:SEQuence]:COUNt
    {1028, kQualU32, -1, 'g', 0, 4, 4194304, 0},  // :TRIGger[:SEQuence]:DELay
    {1030, kQualDbl, 6, 'e', 0.1, 1e-08, 2, 0},  // :TRIGger[:SEQuence]:FILTer:HPASs:WIDTh
    {1032, kQualDbl, 6, 'e', 0.001, 1e-08, 2, 0},  // :TRIGger[:SEQuence]:FILTer:LPASs:WIDTh
    {1034, kQualDbl, 6, 'e', 0, 1e-07, 2, 0},  // :TRIGger[:SEQuence]:HOLDoff
    {1036, kQualFlt, -1, 'f', 1.6, -5, 5, 0},  // :TRIGger[:SEQuence]:LEVel
    {1041, kQualU32, -1, 'g', 0, 152, 4194304, 0},  // :TRIGger[:SEQuence]:TIMer:DELay
    {1042, kQualDbl, 6, 'e', 1.5e-05, 2e-07, 20.01, 0},  // :TRIGger[:SEQuence]:TIMer:TIME
    {1051, kQualU32, -1, 'g', 0, 0, 0, kQualMaxIsCapacity},  // :OUTPut:SYNC:POSition[:POINt]
    {1054, kQualDbl, 11, 'e', 10000000, 10000, 1000000000, 0},  // [:SOURce]:FREQuency[:CW]
    {1055, kQualDbl, 11, 'e', 1000000000, 75000000, 2300000000, 0},  // [:SOURce]:FREQuency:RASTer
    {1058, kQualDbl, 11, 'e', 1000000000, 75000000, 2300000000, 0},  // [:SOURce]:FREQuency:RASTer[:EXTernal]:FREQuency
    {1066, kQualFlt, -1, 'f', 0.5, 0.05, 2, 0},  // [:SOURce]:VOLTage[:LEVel][:AMPLitude][:DC]
    {1067, kQualFlt, -1, 'f', 0.5, 0.05, 2, 0},  // [:SOURce]:VOLTage[:LEVel][:AMPLitude][:DC]:ALL
    {1068, kQualFlt, -1, 'f', 2, 0.05, 4, 0},  // [:SOURce]:VOLTage[:LEVel][:AMPLitude]:HV
    {1069, kQualFlt, -1, 'f', 2, 0.05, 4, 0},  // [:SOURce]:VOLTage[:LEVel][:AMPLitude]:HV:ALL
    {1070, kQualFlt, -1, 'f', 0.25, 0.025, 1, 0},  // [:SOURce]:VOLTage[:LEVel][:AMPLitude]:LDC
    {1071, kQualFlt, -1, 'f', 0.25, 0.025, 1, 0},  // [:SOURce]:VOLTage[:LEVel][:AMPLitude]:LDC:ALL
    {1072, kQualFlt, -1, 'f', 1, 0.025, 2, 0},  // [:SOURce]:VOLTage[:LEVel][:AMPLitude]:LHV
    {1073, kQualFlt, -1, 'f', 1, 0.025, 2, 0},  // [:SOURce]:VOLTage[:LEVel][:AMPLitude]:LHV:ALL
    {1074, kQualFlt, -1, 'f', 0, -1, 1, 0},  // [:SOURce]:VOLTage[:LEVel]:OFFSet
    {1075, kQualFlt, -1, 'f', 0, -1, 1, 0},  // [:SOURce]:VOLTage[:LEVel]:OFFSet:ALL
    {1077, kQualDbl, -1, 'e', 0, 0, 3e-09, 0},  // [:SOURce]:MARKer:DELay
    {1078, kQualU32, -1, 'g', 0, 0, 0, kQualMaxIsCapacity},  // [:SOURce]:MARKer:POSition
    {1079, kQualU32, -1, 'g', 4, 2, 0, kQualMaxIsCapacity},  // [:SOURce]:MARKer:WIDTh
    {1083, kQualFlt, -1, 'f', 0.5, 0.5, 1.2, 0},  // [:SOURce]:MARKer:VOLTage[:LEVel]:HIGH
    {1084, kQualFlt, -1, 'f', 0, 0, 0.8, 0},  // [:SOURce]:MARKer:VOLTage[:LEVel]:LOW
    {1085, kQualFlt, 3, 'f', 0, 0, 360, 0},  // [:SOURce]:SINusoid:PHASe
    {1086, kQualFlt, 3, 'f', 0, 0, 360, 0},  // [:SOURce]:TRIangle:PHASe
    {1087, kQualFlt, 3, 'f', 50, 0, 99.99, 0},  // [:SOURce]:SQUare:DCYCle
    {1088, kQualFlt, 3, 'f', 0, 0, 100, 0},  // [:SOURce]:RAMP:DELay
    {1089, kQualFlt, 3, 'f', 20, 0, 100, 0},  // [:SOURce]:RAMP:TRANsition[:LEADing]
    {1090, kQualFlt, 3, 'f', 60, 0, 100, 0},  // [:SOURce]:RAMP:TRANsition:TRAiling
    {1091, kQualU16, -1, 'g', 10, 4, 100, 0},  // [:SOURce]:SINC:NCYCle
    {1092, kQualU16, -1, 'g', 10, 1, 200, 0},  // [:SOURce]:GAUSsian:EXPonent
    {1093, kQualS16, -1, 'g', -1, -100, 100, 0},  // [:SOURce]:EXPonential:EXPonent
    {1094, kQualFlt, 3, 'f', 0, 0, 1, 0},  // [:SOURce]:DC[:OFFSet]
    {1099, kQualU16, -1, 'g', 1, 1, 49152, 0},  // [:SOURce]:SEQuence:DELete[:NAME]
    {1103, kQualU16, -1, 'g', 1, 1, 1000, 0},  // [:SOURce]:SEQuence:SELect
    {1107, kQualU32, -1, 'g', 1, 1, 1000000, 0},  // [:SOURce]:SEQuence:ONCe:COUNt
    {1108, kQualU16, -1, 'g', 1, 1, 49152, 0},  // [:SOURce]:SEQuence:SYNC[:LOCK]
    {1116, kQualU32, -1, 'g', 1, 1, 1000000, 0},  // [:SOURce]:ASEQuence:ONCe:COUNt
    {1117, kQualU16, -1, 'g', 1, 1, 49152, 0},  // [:SOURce]:ASEQuence:SYNC[:LOCK]
    {1120, kQualDbl, 11, 'e', 1000000, 10000, 1000000000, 0},  // [:SOURce]:MODulation:CARRier[:FREQuency]
    {1124, kQualDbl, 11, 'e', 1000, 100, 1000000, 0},  // [:SOURce]:AM:INTernal:FREQuency
    {1125, kQualFlt, 3, 'f', 50, 0, 200, 0},  // [:SOURce]:AM:DEPTh
    {1126, kQualDbl, 11, 'e', 500000, 0.01, 500000000, 0},  // [:SOURce]:FM:DEViation
    {1128, kQualDbl, 11, 'e', 10000, 100, 100000000, 0},  // [:SOURce]:FM:FREQuency
    {1129, kQualDbl, 11, 'e', 1000000, 0, 1500000000, 0},  // [:SOURce]:FM:MARKer[:FREQuency]
    {1130, kQualDbl, 11, 'e', 40000000, 10000, 1000000000, 0},  // [:SOURce]:SWEep:FREQuency[:STARt]
    {1131, kQualDbl, 11, 'e', 80000000, 10000, 1000000000, 0},  // [:SOURce]:SWEep:FREQuency:STOP
    {1132, kQualDbl, 11, 'e', 1e-05, 1.4e-06, 0.01, 0},  // [:SOURce]:SWEep:TIME
    {1135, kQualDbl, 11, 'e', 60000000, 10000, 1000000000, 0},  // [:SOURce]:SWEep:MARKer[:FREQuency]
    {1136, kQualDbl, 11, 'e', 1e-05, 1.4e-06, 0.01, 0},  // [:SOURce]:CHIRp:WIDTh
    {1137, kQualDbl, 11, 'e', 2.5e-05, 2e-07, 20, 0},  // [:SOURce]:CHIRp:REPetition
    {1138, kQualDbl, 11, 'e', 40000000, 10000, 1000000000, 0},  // [:SOURce]:CHIRp:FREQuency[:STARt]
    {1139, kQualDbl, 11, 'e', 80000000, 10000, 1000000000, 0},  // [:SOURce]:CHIRp:FREQuency:STOP
    {1144, kQualDbl, 3, 'f', 50, 0, 100, 0},  // [:SOURce]:CHIRp:AMPLitude:DEPTh
    {1145, kQualDbl, 11, 'e', 60000000, 10000, 1000000000, 0},  // [:SOURce]:CHIRp:MARKer[:FREQuency]
    {1146, kQualDbl, 11, 'e', 2000000, 10000, 1000000000, 0},  // [:SOURce]:FSK:FREQuency:SHIFted
    {1147, kQualDbl, 11, 'e', 10000, 0.1, 250000000, 0},  // [:SOURce]:FSK:BAUD
    {1148, kQualU16, -1, 'g', 8, 2, 256, 0},  // [:SOURce]:FSK:MARKer
    {1150, kQualFlt, 3, 'f', 1, 0, 2, 0},  // [:SOURce]:ASK[:AMPLitude][:STARt]
    {1151, kQualFlt, 3, 'f', 2, 0, 2, 0},  // [:SOURce]:ASK[:AMPLitude]:SHIFted
    {1152, kQualDbl, 11, 'e', 10000, 0.1, 250000000, 0},  // [:SOURce]:ASK:BAUD
    {1153, kQualU16, -1, 'g', 8, 2, 256, 0},  // [:SOURce]:ASK:MARKer
    {1156, kQualDbl, 11, 'e', 5e-06, 2e-09, 10, 0},  // [:SOURce]:FHOPping:DWELl[:TIME]
    {1159, kQualU16, -1, 'g', 3, 1, 256, 0},  // [:SOURce]:FHOPping:MARKer
    {1161, kQualDbl, 11, 'e', 5e-06, 2e-09, 10, 0},  // [:SOURce]:AHOPping:DWELl[:TIME]
    {1164, kQualU16, -1, 'g', 3, 1, 256, 0},  // [:SOURce]:AHOPping:MARKer
    {1166, kQualDbl, 11, 'e', 0, 0, 999.9, 0},  // [:SOURce]:PSK:PHASe[:STARt]
    {1167, kQualDbl, 11, 'e', 180, 0, 999.9, 0},  // [:SOURce]:PSK:PHASe:SHIFted
    {1169, kQualU16, -1, 'g', 8, 2, 256, 0},  // [:SOURce]:PSK:MARKer
    {1170, kQualDbl, 11, 'e', 10000, 0.1, 250000000, 0},  // [:SOURce]:PSK:BAUD
    {1175, kQualDbl, 11, 'e', 10000, 0.1, 250000000, 0},  // [:SOURce]:QAM:BAUD
    {1177, kQualU16, -1, 'g', 8, 2, 256, 0},  // [:SOURce]:QAM:MARKer
    {1206, kQualDbl, 11, 'e', 0, -2e-09, 2e-09, 0},  // [:SOURce]:DIGital:DELay
    {1208, kQualFlt, 3, 'f', 0.5, -1.5, 2, 0},  // [:SOURce]:DIGital:VOLTage[:LEVel]:HIGH
    {1209, kQualFlt, 3, 'f', 0, -2, 1.5, 0},  // [:SOURce]:DIGital:VOLTage[:LEVel]:LOW
    {1224, kQualU16, -1, 'g', 1, 1, 32000, 0},  // :TRACe:SELect
    {1230, kQualDbl, 11, 'e', 0.0001, 1e-09, 1, 0},  // :PULSe:DELay
    {1231, kQualFlt, 3, 'f', 10, 0.01, 99.99, 0},  // :PULSe:DELay:PERCent
    {1232, kQualDbl, 11, 'e', 0.0001, 1e-09, 1, 0},  // :PULSe:DOUBle:DELay
    {1233, kQualFlt, 3, 'f', 10, 0.01, 99.99, 0},  // :PULSe:DOUBle:DELay:PERCent
    {1235, kQualFlt, 3, 'f', 1.5, -2, 2, 0},  // :PULSe:LEVel:HIGH
    {1236, kQualFlt, 3, 'f', 0.5, -2, 2, 0},  // :PULSe:LEVel:LOW
    {1237, kQualFlt, 3, 'f', 1, 0, 2, 0},  // :PULSe:LEVel:AMPLitude
    {1238, kQualFlt, 3, 'f', 0.5, -1, 1, 0},  // :PULSe:LEVel:OFFSet
    {1241, kQualDbl, 11, 'e', 0.001, 5e-09, 5, 0},  // :PULSe:PERiod
    {1242, kQualDbl, 11, 'e', 0.0001, 1e-09, 0.1, 0},  // :PULSe:TRANsition[:LEADing]
    {1243, kQualFlt, 3, 'f', 10, 0.01, 99.99, 0},  // :PULSe:TRANsition[:LEADing]:PERCent
    {1244, kQualDbl, 11, 'e', 0.0001, 1e-09, 0.1, 0},  // :PULSe:TRANsition:TRAiling
    {1245, kQualFlt, 3, 'f', 10, 0.01, 99.99, 0},  // :PULSe:TRANsition:TRAiling:PERCent
    {1247, kQualDbl, 11, 'e', 0.0002, 2e-09, 5, 0},  // :PULSe:WIDTh
    {1248, kQualFlt, 3, 'f', 20, 0.01, 99.99, 0},  // :PULSe:WIDTh:PERCent
    {1251, kQualDbl, 11, 'e', 10000000, 1, 500000000, 0},  // :PATTern[:PREDefined]:BAUD
    {1253, kQualFlt, 3, 'f', 1, -2, 2, 0},  // :PATTern[:PREDefined]:LEVel:HIGH
    {1254, kQualFlt, 3, 'f', -1, -2, 2, 0},  // :PATTern[:PREDefined]:LEVel:LOW
    {1255, kQualU32, -1, 'g', 1, 1, 1000000, 0},  // :PATTern[:PREDefined]:LOOPs
    {1256, kQualU32, -1, 'g', 1, 1, 16000000, 0},  // :PATTern[:PREDefined]:PREamble
    {1257, kQualU32, -1, 'g', 8, 2, 16000000, 0},  // :PATTern[:PREDefined]:LENGth
    {1263, kQualFlt, -1, 'f', 0.5, -2, 2, 0},  // :PATTern:COMPoser:LINear:STARt
    {1267, kQualDbl, 11, 'e', 4.3478260869565215e-10, 4.3478260869565215e-10, 1.25e-08, 0},  // :PATTern:COMPoser:RESolution
    {1295, kQualS32, -1, 'g', 120, 2, 300, 0},  // :SYSTem:IP:KEEPalive:TIMEout
    {1296, kQualS32, -1, 'g', 5, 2, 10, 0},  // :SYSTem:IP:KEEPalive:PROBes
    {1306, kQualU16, -1, 'g', 4, 1, 31, 0},  // :SYSTem:GPIB:ADDRess
    {1314, kQualU16, -1, 'g', 1, 1, 9, 0},  // :SYSTem:STORe:CELL
    {1320, kQualU16, -1, 'g', 1, 1, 9, 0},  // :SYSTem:RECall:CELL
    {1328, kQualU16, -1, 'g', 0, 0, 255, 0},  // *ESE
    {1330, kQualU16, -1, 'g', 0, 0, 255, 0},  // *SRE
    {1339, kQualU16, -1, 'g', 1, 1, 67, 0},  // :CALibration:SETup
};

inline constexpr QualIndexRow kQualIndexRows[] = {
    {1098, 4, {{kQualU16, -1, 'g', 1, 1, 49152, 0}, {kQualU16, -1, 'g', 1, 1, 32000, 0}, {kQualU32, -1, 'g', 1, 1, 16000000, 0}, {kQualU16, -1, 'g', 0, 0, 1, 0}}},  // [:SOURce]:SEQuence:DEFine
    {1113, 4, {{kQualU16, -1, 'g', 1, 1, 49152, 0}, {kQualU16, -1, 'g', 1, 1, 1000, 0}, {kQualU32, -1, 'g', 1, 1, 1000000, 0}, {kQualU16, -1, 'g', 0, 0, 1, 0}}},  // [:SOURce]:ASEQuence:DEFine
    {1202, 2, {{kQualU16, -1, 'g', 1, 1, 32, 0}, {kQualChoice, -1, 'g', 0, 0, 0, kQualHalfList}}},  // [:SOURce]:DIGital:BIT{n}:STATe
    {1203, 2, {{kQualU16, -1, 'g', 1, 1, 32, 0}, {kQualDbl, 11, 'e', 0, -2e-09, 2e-09, 0}}},  // [:SOURce]:DIGital:BIT{n}:DELay
    {1204, 2, {{kQualU16, -1, 'g', 1, 1, 32, 0}, {kQualFlt, -1, 'f', 0.5, -1.5, 2, 0}}},  // [:SOURce]:DIGital:BIT{n}[:LEVel]:HIGH
    {1205, 2, {{kQualU16, -1, 'g', 1, 1, 32, 0}, {kQualFlt, -1, 'f', 0, -2, 1.5, 0}}},  // [:SOURce]:DIGital:BIT{n}[:LEVel]:LOW
    {1217, 2, {{kQualU16, -1, 'g', 1, 1, 32000, 0}, {kQualU32, -1, 'g', 192, 192, 0, kQualMaxIsCapacity}}},  // :TRACe:DEFine
};

inline constexpr QualChoiceRow kQualChoiceRows[] = {
    {1000, 0, false},  // :FORMat[:DATA] "SEP"
    {1001, 0, false},  // :FORMat:ARBitrary:RESolution "1P"
    {1002, 1, true},  // :INSTrument[:SELect] "1"
    {1006, 0, true},  // :INSTrument:COUPle:STATe "OFF"
    {1007, 0, false},  // :XINStrument:MODE "MAST"
    {1009, 0, true},  // :XINStrument:STATe "OFF"
    {1019, 0, false},  // :ARM[:SEQuence]:SLOPe "POS"
    {1022, 0, false},  // :INITiate:CONTinuous:ENABle "SELF"
    {1023, 1, false},  // :INITiate:CONTinuous:ENABle:SOURce "EVEN"
    {1024, 0, true},  // :INITiate:CONTinuous[:STATe] "OFF"
    {1025, 0, true},  // :INITiate:GATE[:STATe] "OFF"
    {1031, 0, true},  // :TRIGger[:SEQuence]:FILTer:HPASs[:STATe] "OFF"
    {1033, 0, true},  // :TRIGger[:SEQuence]:FILTer:LPASs[:STATe] "OFF"
    {1035, 0, true},  // :TRIGger[:SEQuence]:HOLDoff:STATe "OFF"
    {1037, 0, false},  // :TRIGger[:SEQuence]:MODE "NORM"
    {1038, 0, false},  // :TRIGger[:SEQuence]:SLOPe "POS"
    {1039, 0, false},  // :TRIGger[:SEQuence]:SOURce[:ADVance] "EXT"
    {1040, 0, false},  // :TRIGger[:SEQuence]:TIMer:MODE "TIME"
    {1044, 1, false},  // :TRIGger[:SEQuence]:INPut:IMPedance "10K"
    {1045, 0, true},  // :OUTPut[:STATe] "OFF"
    {1046, 0, true},  // :OUTPut[:STATe]:ALL "OFF"
    {1047, 0, false},  // :OUTPut:COUPling "DC"
    {1048, 0, false},  // :OUTPut:COUPling:ALL "DC"
    {1049, 0, false},  // :OUTPut:SYNC:FUNCtion[:CONTinuous] "PULS"
    {1050, 1, false},  // :OUTPut:SYNC:FUNCtion:TRIGger "WCOM"
    {1052, 1, true},  // :OUTPut:SYNC:SOURce "1"
    {1053, 0, true},  // :OUTPut:SYNC[:STATe] "OFF"
    {1056, 0, false},  // [:SOURce]:FREQuency:RASTer:SOURce "INT"
    {1057, 1, false},  // [:SOURce]:FREQuency:RASTer:DIVider "1"
    {1060, 0, false},  // [:SOURce]:FUNCtion:MODE "FIX"
    {1061, 0, false},  // [:SOURce]:FUNCtion:SHAPe "SIN"
    {1064, 0, false},  // [:SOURce]:ROSCillator:SOURce "INT"
    {1065, 0, false},  // [:SOURce]:ROSCillator[:EXTernal]:FREQuency "10M"
    {1076, 1, false},  // [:SOURce]:MARKer:SELect "1"
    {1080, 0, false},  // [:SOURce]:MARKer:SOURce "WAVE"
    {1082, 0, true},  // [:SOURce]:MARKer[:STATe] "OFF"
    {1095, 0, false},  // [:SOURce]:SEQuence:ADVance "AUTO"
    {1101, 1, false},  // [:SOURce]:SEQuence:JUMP[:EVENt] "EVEN"
    {1104, 0, false},  // [:SOURce]:SEQuence:SELect:SOURce "BUS"
    {1105, 1, false},  // [:SOURce]:SEQuence:SELect:TIMing "IMM"
    {1111, 0, false},  // [:SOURce]:ASEQuence:ADVance "AUTO"
    {1119, 0, false},  // [:SOURce]:MODulation:TYPE "OFF"
    {1121, 0, false},  // [:SOURce]:MODulation:CARRier:FUNCtion "SIN"
    {1123, 0, false},  // [:SOURce]:AM:FUNCtion[:SHAPe] "SIN"
    {1127, 0, false},  // [:SOURce]:FM:FUNCtion[:SHAPe] "SIN"
    {1133, 0, false},  // [:SOURce]:SWEep:DIRection "UP"
    {1134, 0, false},  // [:SOURce]:SWEep:SPACing "LIN"
    {1140, 0, false},  // [:SOURce]:CHIRp:FREQuency:DIRection "UP"
    {1141, 0, false},  // [:SOURce]:CHIRp:FREQuency:SPACing "LIN"
    {1142, 0, false},  // [:SOURce]:CHIRp:AMPLitude:DIRection "UP"
    {1143, 0, false},  // [:SOURce]:CHIRp:AMPLitude:SPACing "LIN"
    {1155, 0, false},  // [:SOURce]:FHOPping:DWELl:MODE "FIX"
    {1160, 0, false},  // [:SOURce]:AHOPping:DWELl:MODE "FIX"
    {1165, 0, false},  // [:SOURce]:PSK:TYPE "PSK"
    {1171, 0, true},  // [:SOURce]:PSK:CARRier:STATe "OFF"
    {1173, 0, false},  // [:SOURce]:QAM:TYPE "16QAM"
    {1174, 0, true},  // [:SOURce]:QAM:CARRier:STATe "OFF"
    {1196, 0, false},  // [:SOURce]:DIGital:CLOCk "SDR"
    {1197, 0, false},  // [:SOURce]:DIGital:PORT "1"
    {1199, 0, true},  // [:SOURce]:DIGital[:STATe] "OFF"
    {1207, 0, false},  // [:SOURce]:DIGital:DELay:MODe "COMM"
    {1210, 0, false},  // [:SOURce]:DIGital:VOLTage:MODe "COMM"
    {1218, 1, false},  // :TRACe:MODE "DUPL"
    {1225, 0, false},  // :TRACe:SELect:SOURce "BUS"
    {1226, 1, false},  // :TRACe:SELect:TIMing "IMM"
    {1229, 0, false},  // :PULSe:CONFigure "TIME"
    {1234, 0, false},  // :PULSe:LEVel[:CONTrol] "HLOW"
    {1239, 0, false},  // :PULSe:MODe "SING"
    {1240, 0, false},  // :PULSe:POLarity "NORM"
    {1246, 1, false},  // :PULSe:TRANsition:STATe "LIN"
    {1249, 0, false},  // :PATTern:MODE "COMP"
    {1250, 1, false},  // :PATTern[:PREDefined]:TYPE "PRBS9"
    {1252, 2, false},  // :PATTern[:PREDefined]:LEVel "2"
    {1259, 1, false},  // :PATTern:COMPoser:TRANsition:TYPE "LIN"
    {1268, 0, false},  // :PATTern:COMPoser:RESolution:TYPE "AUTO"
    {1286, 0, false},  // :SYSTem:POWerup "DEF"
    {1287, 0, false},  // :SYSTem:DOWNload:RECord "DIS"
    {1291, 0, true},  // :SYSTem:IP:BOOTp "OFF"
    {1294, 1, true},  // :SYSTem:IP:KEEPalive:STATe "ON"
    {1298, 0, true},  // :SYSTem:IP:TELNet[:STATe] "OFF"
    {1302, 0, true},  // :SYSTem:LAN:STATe "OFF"
    {1304, 0, true},  // :SYSTem:USB:STATe "OFF"
    {1305, 0, true},  // :SYSTem:GPIB:STATe "OFF"
    {1310, 0, true},  // :SYSTem:LXI:IDENtify[:STATE] "OFF"
    {1313, 0, false},  // :SYSTem:STORe[:STATe] "ENAB"
    {1316, 0, false},  // :SYSTem:STORe:CONFig "SET"
    {1317, 0, false},  // :SYSTem:STORe:TARGet "INT"
    {1319, 0, false},  // :SYSTem:RECall[:STATe] "ENAB"
    {1321, 0, false},  // :SYSTem:RECall:TARGet "INT"
    {1323, 0, false},  // :SYSTem:RECall:CONFig (no choice list)
    {1338, 0, true},  // :CALibration:SECure "OFF"
    {1341, 0, true},  // :CALibration:STORe "CUR"
};

// Ids that take no qualifier: -1 in both modes.
inline constexpr uint16_t kQualNoValueIds[] = {
    1010, 1011, 1012, 1013, 1014, 1016, 1017, 1020, 1021, 1026, 1029, 1043,
    1062, 1063, 1096, 1097, 1100, 1102, 1106, 1109, 1110, 1112, 1114, 1115,
    1118, 1122, 1149, 1154, 1157, 1158, 1162, 1163, 1168, 1172, 1176, 1178,
    1198, 1200, 1201, 1211, 1213, 1214, 1215, 1216, 1219, 1220, 1221, 1222,
    1223, 1227, 1228, 1258, 1260, 1266, 1269, 1270, 1271, 1272, 1273, 1274,
    1275, 1276, 1277, 1278, 1279, 1280, 1281, 1282, 1283, 1284, 1285, 1288,
    1289, 1290, 1292, 1293, 1297, 1299, 1300, 1301, 1303, 1307, 1308, 1309,
    1311, 1312, 1315, 1318, 1322, 1324, 1325, 1326, 1327, 1329, 1331, 1332,
    1333, 1334, 1335, 1336, 1337, 1342,
};

// Ids whose qualifier is accepted without effect: 0 in both modes.
inline constexpr uint16_t kQualIgnoredIds[] = {1059, 1081, 1212, 1261, 1262, 1264, 1265, 1340};

}  // namespace scpi_data
// clang-format on
