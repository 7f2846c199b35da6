/*
 * Holds the built-in list of scale settings and brings the table configitemlist into line with it.
 * CheckConfigCatalogue runs the steps: it empties a table of another layout, lets seed fill an
 * empty one from Defaults, and then updates row 204/1. Other rows of a table that is kept are not
 * compared with Defaults, so an entry changed or added there reaches only tables seeded
 * afterwards. ParseRangeValue and SplitRangeList take apart the range texts the rows carry, and
 * the two PIN functions go through SecretStore.
 */
#include "recorddata/data/ConfigCatalogue.h"

#include "core/base/SecretStore.h"

#include <QSqlQuery>
#include <QVariant>

namespace recorddata::data {

namespace {

// Texts exactly as the scales' catalogue has them, blanks included.
const ConfigItemDefault Defaults[] = {
    { 0, "字段填值说明", 0, "", "", 0, 0, "",
      "ItemValueType=0不支持；1输入数值(范围）；2选择；3输入字符串(最大长度)；4 "
      ">=1选择/0自定义输入字符串；5 输入小数位(范围，小数位数）;6密码" },
    { 201, "操作配置", 0, "开机模式配置", "System_Config.StartPrintMode", 2, 0, "",
      "0=服务模式,1=预包装模式" },
    { 202, "操作配置", 0, "打印类型", "System_Config.PrintType", 2, 0, "",
      "0=标签,1=收据,2=多品一签" },
    { 202, "操作配置", 1, "多品一签选虚拟商品", "System_Config.VirtualPLU", 2, 0, "",
      "0=不选择虚拟商品,1=选择虚拟商品" },
    { 202, "操作配置", 2, "明细单价打印", "System_Config.TotallabelUnitpricePrint", 2, 0, "",
      "0=否,1=是" },
    { 202, "操作配置", 3, "明细净含量打印", "System_Config.TotallabelnetPrint", 2, 0, "",
      "0=否,1=是" },
    { 202, "操作配置", 4, "明细总价打印", "System_Config.TotallabeltotalpricePrint", 2, 0, "",
      "0=否,1=是" },
    { 203, "远程取数配置", 1, "本地或远程", "System_Config.PLUrecallsource", 2, 0, "",
      "0=本地,1=远程,2=先远程后本地" },
    { 203, "远程取数配置", 2, "远程_取数类型", "System_Config.RemoteRetrieveType", 2, 0, "",
      "0=商品,1=商品+附加信息" },
    { 203, "远程取数配置", 3, "远程_取数服务器IP", "Data.ServerIP", 3, 0, "192.168.1.200",
      "MaxLen=16" },
    { 203, "远程取数配置", 4, "远程_取数服务器端口", "Data.ServerPort", 1, 5001, "",
      "Min=0,Max=65536" },
    { 204, "流水配置", 1, "保存并上传流水", "Tlog.UploadOption", 2, 0, "",
      "0=否,1=保存并上传,2=只保存当天" },
    { 204, "流水配置", 2, "流水_服务器IP", "Tlog.ServerIP", 3, 0, "192.168.1.200", "MaxLen=16" },
    { 204, "流水配置", 3, "流水_服务器端口", "Tlog.ServerPort", 1, 5002, "", "Min=0,Max=65536" },
    { 206, "操作配置", 0, "PLU号最少输入位数", "System_Config.PluRecallMinLength", 1, 0, "",
      "Min=0,Max=8" },
    { 207, "操作配置", 0, "计重自动转为计数", "System_Config.AutoByweight2Bycount", 2, 0, "",
      "0=不允许,1=允许" },
    { 208, "操作配置", 0, "交易重量条件", "System_Config.PrintWeightCondition", 2, 0, "",
      "0=无,1=重量变化,2=回到最小秤重" },
    { 209, "操作配置", 0, "最小打印重量", "System_Config.MinBookingWeight", 2, 2, "",
      "0=1e,1=5e,2=20e" },
    { 210, "操作配置", 0, "开机预置皮重", "System_Config.StartPresetTare", 5, 0, "",
      "Min=0,Max=15.000,DotNum=3" },
    { 211, "操作配置", 0, "是否允许秤盘皮重", "System_Config.AllowPlatterTare", 2, 1, "",
      "0=不允许,1=允许" },
    { 212, "操作配置", 0, "是否允许链皮重", "System_Config.AllowChainTare", 2, 0, "",
      "0=不允许,1=允许" },
    { 213, "操作配置", 0, "是否允许手工皮重", "System_Config.AllowManualTare", 2, 1, "",
      "0=不允许,1=允许" },
    { 214, "操作配置", 0, "是否允许改单价", "System_Config.AllowManualPriceChange", 2, 2, "",
      "0=不允许,1=允许,2=根据PLU" },
    { 215, "操作配置", 0, "临时变价为永久变价", "System_Config.AllowSaveManualPriceChange", 2, 0,
      "", "0=不允许,1=允许" },
    { 217, "操作配置", 0, "是否允许单价打折", "System_Config.AllowDiscountUnitPrice", 2, 2, "",
      "0=不允许,1=允许,2=根据PLU" },
    { 218, "操作配置", 0, "打印完清除皮重", "System_Config.ClearAllTareAfterPrint", 2, 0, "",
      "0=否,1=是" },
    { 220, "操作配置", 0, "厘位元整", "System_Config.LastDigitalRound", 2, 0, "",
      "0=四舍五入,1=强舍,2=强入" },
    { 221, "操作配置", 0, "单价元整方式", "System_Config.UnitPriceRound", 2, 0, "",
      "0=不元整,1=分位四舍五入,2=分位强舍,3=分位强入,4=0/5元整" },
    { 222, "操作配置", 0, "总价元整方式", "System_Config.TotalPriceRound", 2, 0, "",
      "0=不元整,1=分位四舍五入,2=分位强舍,3=分位强入,4=0/5元整" },
    { 223, "操作配置", 0, "打折元整方式", "System_Config.DiscountRound", 2, 0, "",
      "0=不元整,1=分位四舍五入,2=分位强舍,3=分位强入,4=0/5元整" },
    { 224, "操作配置", 0, "零总价是否允许打印", "System_Config.ZeroTotalPricePrint", 2, 0, "",
      "0=不允许,1=允许" },
    { 225, "操作配置", 0, "贵重商品价格下限值", "System_Config.PreciousGoodsUnitPrice", 5, 0, "",
      "Min=0,Max=9999.99,DotNum=2" },
    { 226, "操作配置", 0, "重量显示单位", "System_Config.WeightShowUnit", 2, 0, "", "0=千克,1=克" },
    { 227, "操作配置", 0, "单价显示单位", "System_Config.PriceShowUnit", 2, 0, "",
      "0=/千克,1=/克,2=/100克,3=/500克" },
    { 228, "操作配置", 0, "计重单价存储单位", "System_Config.PriceTransferUnit", 2, 0, "",
      "0=/千克,1=/克,2=/100克,3=/500克" },
    { 229, "操作配置", 0, "私有追溯码选择方式", "System_Config.PLUtraceabilityselecttype", 2, 0, "",
      "0=默认使用第一个,1=强制选择" },
    { 230, "操作配置", 0, "是否允许负重量", "System_Config.AllowShowNegativeWeight", 2, 0, "",
      "0=不允许,1=允许" },
    { 231, "操作配置", 0, "开机锁定键状态", "System_Config.FixState", 2, 1, "", "0=否,1=是" },
    { 233, "操作配置", 0, "预置键层数", "System_Config.PresetKeyLays", 2, 0, "", "0=两层,1=一层" },
    { 233, "操作配置", 1, "第二层调用方法", "System_Config.Layerswitchoption", 2, 0, "",
      "0=双击,1=上箭头单次切换" },
    { 233, "操作配置", 2, "按预制键直接打印", "System_Config.PresetKeyDirectPrint", 2, 0, "",
      "0=否,1=是" },
    { 233, "操作配置", 3, "上箭头切换层", "System_Config.UpArrowswitchoption", 2, 0, "",
      "0=允许切换,1=不允许切换" },
    { 234, "操作配置", 0, "预置键调用PLU改价方式", "System_Config.PresetkeyChangePrice", 2, 0, "",
      "0=按#键,1=直接改" },
    { 235, "操作配置", 0, "同一商品连续改价方式", "System_Config.SamePLUContinueChangePrice", 2, 0,
      "", "0=否,1=是" },
    { 236, "操作配置", 0, "临时计重商品", "System_Config.TempPLUbyWeight", 2, 0, "",
      "0=不允许,1=允许" },
    { 237, "操作配置", 0, "临时计数商品", "System_Config.TempPLUbyCount", 2, 0, "",
      "0=不允许,1=允许" },
    { 238, "操作配置", 0, "是否允许取消", "System_Config.AllowVoid", 2, 0, "", "0=不允许,1=允许" },
    { 239, "操作配置", 0, "单价税额", "System_Config.PriceTax", 1, 0, "", "Min=0,Max=99" },
    { 401, "通用标签", 1, "销售计数标签号", "", 1, 1, "", "Min=1,Max=199" },
    { 401, "通用标签", 2, "销售计重标签号", "", 1, 1, "", "Min=1,Max=199" },
    { 401, "通用标签", 3, "预包装计数标签号", "", 1, 1, "", "Min=1,Max=199" },
    { 401, "通用标签", 4, "预包装计重标签号", "", 1, 1, "", "Min=1,Max=199" },
    { 401, "通用标签", 5, "一号小计标签号", "", 1, 105, "", "Min=1,Max=199" },
    { 401, "通用标签", 6, "二号小计标签号", "", 1, 106, "", "Min=0,Max=199" },
    { 402, "标签配置", 0, "包装日期打印", "System_Config.PackdatePrint", 2, 1, "",
      "0=根据标签,1=根据PLU" },
    { 403, "标签配置", 0, "保质日期打印", "System_Config.SellbyPrint", 2, 1, "",
      "0=根据标签,1=根据PLU" },
    { 404, "标签配置", 0, "推荐日期打印", "System_Config.UsebyPrint", 2, 1, "",
      "0=根据标签,1=根据PLU" },
    { 405, "标签配置", 0, "大货物标识", "System_Config.LSindicator", 3, 0, "大货物", "MaxLen=5" },
    { 406, "标签配置", 0, "本地取数标识", "System_Config.LocalRecallIndicator", 3, 0, "本地取数",
      "MaxLen=5" },
    { 407, "标签配置", 0, "本地手工标识", "System_Config.LocalManualIndicator", 3, 0, "本地手工",
      "MaxLen=5" },
    { 408, "标签配置", 0, "远程取数标识", "System_Config.RemoteRecallIndicator", 3, 0, "远程取数",
      "MaxLen=5" },
    { 409, "标签配置", 0, "未改价标识", "System_Config.NopriceChangeIndicator", 3, 0, "没有变价",
      "MaxLen=5" },
    { 410, "标签配置", 0, "特价标识", "System_Config.SpecialPriceIndicator", 3, 0, "特价",
      "MaxLen=5" },
    { 411, "标签配置", 0, "改单价标识", "System_Config.PriceChangeIndicator", 3, 0, "变单价",
      "MaxLen=5" },
    { 412, "标签配置", 0, "改总价标识", "System_Config.TotalPricechangeIndicator", 3, 0, "变总价",
      "MaxLen=5" },
    { 413, "标签配置", 0, "打折单价标识", "System_Config.PriceDiscountIndicator", 3, 0, "打折单价",
      "MaxLen=5" },
    { 414, "标签配置", 0, "打折总价标识", "System_Config.TotalPriceDiscountIndicator", 3, 0,
      "打折总价", "MaxLen=5" },
    { 415, "标签配置", 0, "条码来源", "System_Config.BarcodeSource", 2, 0, "", "0=标签,1=商品" },
    { 416, "标签配置", 0, "EAN13 类型", "System_Config.EAN13type", 2, 0, "", "0=正常,1=紧缩" },
    { 417, "标签配置", 0, "ITF25类型", "System_Config.ITF25type", 2, 0, "", "0=窄体,1=宽体" },
    { 418, "标签配置", 0, "ITF25校验", "System_Config.ITF25ParityType", 2, 0, "",
      "0=无校验,1=正校验,2=反校验" },
    { 419, "标签配置", 0, "CODE128校验", "System_Config.CODE128ParityType", 2, 1, "",
      "0=无校验,1=正校验,2=反校验" },
    { 420, "标签配置", 0, "日期零天含义", "System_Config.ZeroDayMeaning", 2, 0, "",
      "0=不打印,1=打印当天" },
    { 421, "标签配置", 0, "商品与附加信息同号", "System_Config.PLULinkET", 2, 0, "", "0=否,1=是" },
    { 422, "标签配置", 0, "反转标签打印方向 ", "System_Config.ReverseLabelDirection", 2, 0, "",
      "0=否,1=是" },
    { 602, "特殊功能", 1, "货币符号", "System_Critical.CountryPara.Currencysymbol", 2, 1, "",
      "0=用户自定义,1=人民币（元）,2=美元（$）,3=欧元（€）,4=英镑（￡）" },
    { 602, "特殊功能", 2, "自定义货币符号", "System_Critical.CountryPara.UserCurrencySymbol", 3, 0,
      "", "MaxLen=4" },
    { 603, "特殊功能", 0, "价格小数点位数", "System_Critical.CountryPara.DecimalNumber", 1, 2, "",
      "Min=0,Max=4" },
    { 604, "特殊功能", 0, "价格小数点类型", "System_Critical.CountryPara.DecimalSymbol", 2, 0, "",
      "0=点号,1=逗号" },
    { 605, "特殊功能", 0, "价格千分位类型", "System_Critical.CountryPara.ThousandSymbol", 2, 2, "",
      "0=无,1=点号,2=逗号,3=空格" },
    { 606, "特殊功能", 0, "系统语言", "System_Critical.CountryPara.Language", 2, 1, "",
      "0=English,1=简体中文" },
    { 701, "收据内容配置", 0, "最大收据号", "System_Config.MaxTicketNr", 1, 10001, "",
      "Min=9999,Max=999999" },
    { 702, "收据内容配置", 0, "收据宽度", "System_Config.PaperWidth", 1, 56, "", "Min=25,Max=56" },
    { 703, "操作配置", 0, "不打印收据", "System_Config.NoPrintTicket", 2, 0, "", "0=否,1=是" },
    { 703, "操作配置", 1, "按*直接打印", "System_Config.EnterDirectPrint", 2, 0, "", "0=否,1=是" },
    { 703, "收据内容配置", 2, "店名字号", "System_Config.TicketStoreInforFont", 1, 2, "",
      "Min=1,Max=6" },
    { 703, "收据内容配置", 3, "店名字型", "System_Config.TicketStoreInforFontStyle", 2, 0, "",
      "0=常规,1=窄体,2=常规加粗,3=窄体加粗" },
    { 703, "收据内容配置", 4, "店名对齐方式", "System_Config.TicketStoreInforAlign", 2, 1, "",
      "0=左对齐,1=居中对齐,2=右对齐" },
    { 703, "收据内容配置", 5, "标头字号", "System_Config.TicketPrintHeaderFont", 1, 2, "",
      "Min=1,Max=6" },
    { 703, "收据内容配置", 6, "标头字型", "System_Config.TicketPrintHeaderFontStyle", 2, 0, "",
      "0=常规,1=窄体,2=常规加粗,3=窄体加粗" },
    { 703, "收据内容配置", 7, "标头对齐方式", "System_Config.TicketPrintHeaderAlign", 2, 1, "",
      "0=左对齐,1=居中对齐,2=右对齐" },
    { 703, "收据内容配置", 8, "脚注字号", "System_Config.TicketPrintBottomFont", 1, 2, "",
      "Min=1,Max=6" },
    { 703, "收据内容配置", 9, "脚注字型", "System_Config.TicketPrintBottomFontStyle", 2, 0, "",
      "0=常规,1=窄体,2=常规加粗,3=窄体加粗" },
    { 703, "收据内容配置", 10, "脚注对齐方式", "System_Config.TicketPrintBottomAlign", 2, 1, "",
      "0=左对齐,1=居中对齐,2=右对齐" },
    { 703, "收据内容配置", 11, "打印货号", "System_Config.TicketPrintPLU_ARTICAL", 2, 0, "",
      "0=否,1=是" },
    { 703, "收据内容配置", 12, "打印取消项", "System_Config.TicketVoidPrint", 2, 0, "",
      "0=否,1=是" },
    { 703, "收据内容配置", 13, "小计条码号", "System_Config.TicketBarcodeNr", 1, 1, "",
      "Min=0,Max=99" },
    { 703, "收据内容配置", 14, "明细条码号", "System_Config.TicketDetailBarcodeNr", 1, 0, "",
      "Min=0,Max=99" },
    { 703, "收据内容配置", 15, "二维码放大倍数", "System_Config.Ticket2DMagnify", 1, 3, "",
      "Min=3,Max=6" },
    { 800, "流水配置", 0, "管理员密码", "", 6, 0, "", "MaxLen=6" },
    { 800, "流水配置", 1, "秤密码", "", 6, 0, "", "MaxLen=6" },
    { 800, "流水配置", 2, "菜单密码", "", 6, 0, "", "MaxLen=6" },
    { 800, "流水配置", 3, "改价密码", "", 6, 0, "", "MaxLen=6" },
    { 800, "流水配置", 4, "打折密码", "", 6, 0, "", "MaxLen=6" },
    { 800, "权限配置", 5, "大货物密码", nullptr, 6, 0, "", "MaxLen=6" },
    { 800, "权限配置", 6, "报表密码", nullptr, 6, 0, "", "MaxLen=6" },
    { 907, "系统配置", 0, "屏幕保护", "System_Config.ScreenSaver", 2, 1, "",
      "0=关闭,1=1分钟,2=5分钟,3=10分钟" },
    { 910, "系统配置", 0, "蜂鸣器", "System_Config.AllowBeep", 2, 1, "", "0=关,1=开" },
    { 913, "系统配置", 0, "日期分隔符", "System_Critical.CountryPara.DateSeparator", 2, 3, "",
      "0=/,1=，,2=.,3=-" },
    { 914, "系统配置", 0, "日期格式", "System_Critical.CountryPara.DateFormat", 2, 0, "",
      "0=年月日,1=日月年,2=月日年" },
    { 925, "打印机配置", 1, "打印速度", "System_Para.PrinterPara.Speed", 2, 5, "",
      "0=85mm/s,1=90mm/s,2=95mm/s,3=100mm/s,4=105mm/s,5=110mm/s,6=115mm/s,7=120mm/s,8=125mm/s" },
    { 925, "打印机配置", 2, "打印浓度", "System_Para.PrinterPara.Contrast", 2, 5, "",
      "0=-4,1=-3,2=-2,3=-1,4=0,5=1,6=2,7=3,8=4" },
    { 925, "打印机配置", 3, "Gap类型", "System_Para.PrinterPara.GapType", 2, 1, "",
      "0=无间隙标签,1=普通有间隙标签" },
    { 925, "打印机配置", 5, "回卷设置", "System_Para.PrinterPara.Backrolltype", 2, 1, "",
      "0=不回卷,1=回卷,2=预打印" },
    { 925, "打印机配置", 6, "偏移量", "System_Para.PrinterPara.ForwardPrintOffsetValue", 1, 45, "",
      "Min=0,Max=99" },
    { 925, "打印机配置", 7, "取纸检测", "System_Para.PrinterPara.TakeUpCheck", 2, 0, "",
      "0=关,1=开" },
    { 928, "视频叠加", 0, "视频叠加设备类型", "System_Config.VideoType", 2, 0, "",
      "0=无,1=海康威视摄像头,2=海康威视录像机" },
    { 928, "视频叠加", 1, "视频叠加设备IP", "System_Config.VideoIP", 3, 0, "192.168.1.200",
      "MaxLen=16" },
    { 928, "视频叠加", 2, "视频叠加HTTP端口", "System_Config.VideoPort", 1, 80, "",
      "Min=0,Max=65536" },
    { 928, "视频叠加", 3, "视频叠加设备ID", "System_Config.VideoID", 3, 0, " Korvane秤监控",
      "MaxLen=20" },
    { 928, "视频叠加", 4, "视频叠加密码", "System_Config.VideoPSW", 6, 0, "", "MaxLen=20" },
    { 928, "视频叠加", 5, "视频叠加摄像头通道", "System_Config.VideoChannel", 1, 1, "",
      "Min=1,Max=99" },
    { 928, "视频叠加", 6, "视频叠加监控模式", "System_Config.VideoContentShowMode", 2, 0, "",
      "0=单台多行滚动,1=一行一台" },
    { 928, "视频叠加", 7, "视频叠加显示行号", "System_Config.VideoIndex", 1, 1, "", "Min=1,Max=8" },
    { 928, "视频叠加", 8, "视频叠加滚动保留行数", "System_Config.VideoContentMaxLine", 1, 1, "",
      "Min=1,Max=8" },
    { 928, "视频叠加", 9, "视频叠加内容持续时间", "System_Config.VideoContentShowTimer", 2, 0, "",
      "0=一直显示,1=5秒,2=10秒,3=15秒" },
    { 928, "视频叠加", 10, "视频叠加是否显示秤号", "System_Config.VideoContentScaleNr", 2, 0, "",
      "0=否,1=是" },
    { 928, "视频叠加", 11, "视频叠加是否显示流水号", "System_Config.VideoContentFlowNr", 2, 0, "",
      "0=否,1=是" },
    { 928, "视频叠加", 12, "视频叠加是否显示交易日期", "System_Config.VideoContentDate", 2, 0, "",
      "0=否,1=是" },
    { 928, "视频叠加", 13, "视频叠加是否显示交易时间", "System_Config.VideoContentTime", 2, 0, "",
      "0=否,1=是" },
    { 928, "视频叠加", 14, "视频叠加是否显示商品编号", "System_Config.VideoContentPLUnr", 2, 0, "",
      "0=否,1=是" },
    { 928, "视频叠加", 15, "视频叠加是否显示皮重", "System_Config.VideoContentTare", 2, 0, "",
      "0=否,1=是" },
    { 931, "收银台模式", 0, "收银台模式条码号", "System_Config.Barcode2PosNr", 1, 1, "",
      "Min=1,Max=99" },
    { 931, "收银台模式", 1, "收银台模式发送条码到POS", "System_Config.SendBarcode2Pos", 2, 0, "",
      "0=否,1=是" },
    { 931, "收银台模式", 2, "收银台模式条码结束符", "System_Config.Barcode2PosTailType", 2, 0, "",
      "0=回车,1=换行,2=回车+换行,3=换行+回车,4=空" },
    { 932, " AI识别", 0, "AI识别_二次识别", "System_Config.DoubleIdentity", 2, 0, "", "0=否,1=是" },
    { 932, " AI识别", 1, "AI识别_秤调用商品学习", "System_Config.ScaleManualRegister", 2, 0, "",
      "0=否,1=是" },
};

// Serves CheckConfigCatalogue both as the new range of row 204/1 and as the test for whether the
// row needs it. It equals the range of 204/1 in Defaults, so a freshly seeded table is not updated
// again; change both together. The saved value is a position in this list and is kept by the
// update, so reordering the choices would change what saved values mean.
const QString UploadRange = QStringLiteral("0=否,1=保存并上传,2=只保存当天");

// The statement's error; a connection that is not open leaves none of its own.
QSqlError failure(const QSqlQuery &q)
{
    if (q.lastError().isValid())
        return q.lastError();
    // Building an error of type ConnectionError gives the caller a valid QSqlError with a text to
    // show, where lastError() would be invalid and its text empty.
    return QSqlError(QStringLiteral("the database connection is not open"), QString(),
                     QSqlError::ConnectionError);
}

// Turns a C string of Defaults into a bind value. nullptr becomes a null QVariant that still has
// the string type, which is bound as SQL NULL; entries 800/5 and 800/6 use this for their scale
// item name. Other texts are decoded as UTF-8, which the Chinese captions need, so the compiler
// must store the literals of this source as UTF-8.
QVariant text(const char *s)
{
    return s ? QVariant(QString::fromUtf8(s)) : QVariant(QMetaType(QMetaType::QString));
}

// Writes all of Defaults into configitemlist as one transaction. It numbers the rows from 1 itself
// and therefore counts on an empty table, which CheckConfigCatalogue makes sure of before the
// call. error must not be null, as every failure path writes to it.
bool seed(QSqlDatabase db, QSqlError *error)
{
    // One transaction matters because CheckConfigCatalogue only asks whether the table has any row
    // at all. A catalogue broken off halfway would be taken for a complete one at the next opening
    // and never be filled up.
    if (!db.transaction()) {
        *error = db.lastError();
        return false;
    }
    QSqlQuery q(db);
    // Eleven columns but ten placeholders: itemvalue2 is the literal 0, so the decimal settings
    // such as 210 and 225 start at zero and Defaults has no field for them. The statement is
    // prepared once and executed for each entry.
    q.prepare(QStringLiteral(
            "insert into configitemlist (id, itemno, itemname, subitemno, subitemname, "
            "scaleitemname, itemvaluetype, itemvalue1, itemvalue2, itemvalue3, itemvaluerange) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"));
    int id = 0;
    bool ok = true;
    for (const ConfigItemDefault &d : Defaults) {
        // addBindValue binds by position, so these ten calls must follow the order of the
        // placeholders; a new column needs its call at the same place. The count starts again
        // after each exec. The id is raised before it is bound, so the first entry, the
        // description row of item 0, gets id 1 and item 201 gets id 2.
        q.addBindValue(++id);
        q.addBindValue(d.itemNo);
        q.addBindValue(text(d.itemName));
        q.addBindValue(d.subItemNo);
        q.addBindValue(text(d.subItemName));
        q.addBindValue(text(d.scaleItemName));
        q.addBindValue(d.kind);
        q.addBindValue(d.value1);
        q.addBindValue(text(d.value3));
        q.addBindValue(text(d.range));
        if (!q.exec()) {
            ok = false;
            // Leaving the loop at once keeps the error of the failed insert in q, where it is read
            // further down. The setval statement is skipped as well, since running it on q would
            // replace that error.
            break;
        }
    }
    // The next row added in this run must not take one of the ids just written.
    ok = ok
            && q.exec(QStringLiteral("select setval('configitemlist_id_seq', "
                                     "(select max(id) from configitemlist))"));
    // When the commit itself fails, ok is still true and the error is on the connection; when a
    // statement failed, it is on q. Either one is copied out before the rollback, which could set
    // the connection's last error anew. PostgreSQL does not undo setval on a rollback, but this
    // does no harm, because a later seeding gives its ids itself.
    if (ok && db.commit())
        return true;
    *error = ok ? db.lastError() : failure(q);
    db.rollback(); // the table stays empty: the next opening tries again
    return false;
}

} // namespace

std::span<const ConfigItemDefault> DefaultConfigCatalogue()
{
    // The span points into the static array, so nothing is copied and it stays valid for the whole
    // run. Entry i has id i + 1 in a table seeded from this list, so an entry inserted in the
    // middle shifts the ids of those after it in tables seeded later.
    return Defaults;
}

// Works on upper-case copies of both texts. For "Min=0,Max=15.000,DotNum=3" and DotNum, "DOTNUM="
// is found at 17, the rest after its 7 characters is "3", and the result is 3.
int ParseRangeValue(const QString &range, const QString &key)
{
    const QString text = range.toUpper();
    const QString find = key.toUpper() + u'=';
    // The equals sign is part of the search text, so the key Max does not match "MaxLen=16". The
    // start of an entry is not checked, though: a key that is the tail of a longer one, such as
    // Len, would match inside "MaxLen=". Keep new keys distinct in that respect.
    const qsizetype at = text.indexOf(find);
    if (at < 0)
        return RangeValueMissing;
    QString rest = text.mid(at + find.size());
    const qsizetype comma = rest.indexOf(u',');
    // For the last entry of the list there is no comma, indexOf gives -1 and the rest is used
    // whole.
    if (comma >= 1)
        rest.truncate(comma);
    bool ok = false;
    // toInt takes whole numbers only, so "15.000" fails and gives RangeValueMissing rather than
    // 15. Zero is a real result, as for "Min=0", so callers have to compare with RangeValueMissing
    // and not with 0. ParameterValueText also relies on that constant being negative.
    const int value = rest.trimmed().toInt(&ok);
    return ok ? value : RangeValueMissing;
}

// Cuts off one entry per pass and turns its equals sign into a comma. For "0=否,1=是" the first
// comma is at 3, which gives "0,否"; the rest "1=是" has no comma and ends the loop as "1,是". An
// empty range gives an empty list. Only the ASCII comma separates, so the full-width comma offered
// as a date separator in item 913 stays inside its entry, which becomes "1,，".
QStringList SplitRangeList(const QString &range)
{
    QStringList entries;
    QString rest = range;
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(u',');
        if (comma <= 0) {
            // Reached for the last entry, which has no comma after it, and for a rest that begins
            // with a comma, which is taken whole. Every equals sign is replaced here, while the
            // entries before it have just their first one replaced.
            entries << rest.replace(u'=', u',');
            break;
        }
        QString entry = rest.left(comma).trimmed();
        if (!entry.isEmpty()) {
            const qsizetype eq = entry.indexOf(u'=');
            if (eq >= 0)
                entry[eq] = u',';
            entries << entry;
        }
        // After a trailing comma the rest is empty, so the loop ends without adding an empty
        // entry.
        rest = rest.mid(comma + 1).trimmed();
    }
    return entries;
}

// The order of the steps matters: the layout test may empty the table, the test for an empty table
// then leads to seeding, and the update of 204/1 comes last so that it applies to old and new
// tables alike. Each step returns at its first failure, and error must not be null.
bool CheckConfigCatalogue(QSqlDatabase db, QSqlError *error)
{
    QSqlQuery q(db);
    // A catalogue of an older layout has another setting at 928/0: it is replaced whole.
    if (!q.exec(QStringLiteral("select scaleitemname from configitemlist "
                               "where itemno = 928 and subitemno = 0"))) {
        *error = failure(q);
        return false;
    }
    // A table without a row 928/0, empty or not, gives no result here and is left alone. A NULL
    // name reads as an empty text, lacks VIDEOTYPE and so counts as the other layout. The delete
    // also drops the values the user saved. It runs before the transaction of seed: if seeding
    // then fails, the next call finds an empty table, skips this step and seeds again.
    if (q.next() && !q.value(0).toString().trimmed().toUpper().contains(u"VIDEOTYPE")) {
        if (!q.exec(QStringLiteral("delete from configitemlist"))) {
            *error = failure(q);
            return false;
        }
    }
    if (!q.exec(QStringLiteral("select exists (select 1 from configitemlist)")) || !q.next()) {
        *error = failure(q);
        return false;
    }
    // Any single row is enough to skip the seeding, so user values in an existing table are never
    // overwritten here. seed sets the error itself when it fails.
    if (!q.value(0).toBool() && !seed(db, error))
        return false;
    // Existing tables are not seeded again, so this statement is what brings them the current
    // caption and choices. "is distinct from" also catches a NULL range, which a plain <> would
    // pass over, and it leaves a current row unwritten. The caption is renewed only together with
    // the range: a row with the right range and another caption stays as it is.
    q.prepare(QStringLiteral("update configitemlist set subitemname = ?, itemvaluerange = ? "
                             "where itemno = 204 and subitemno = 1 "
                             "and itemvaluerange is distinct from ?"));
    q.addBindValue(QStringLiteral("保存并上传流水"));
    q.addBindValue(UploadRange);
    q.addBindValue(UploadRange);
    if (!q.exec()) {
        *error = failure(q);
        return false;
    }
    return true;
}

QString ProtectConfigPin(const QString &pin)
{
    // An empty PIN stays empty and does not go to SecretStore. An empty result can thus mean
    // either no PIN or a failed protection, and a caller tells them apart by looking at what it
    // passed in.
    return pin.isEmpty() ? QString() : SecretStore::protect(pin);
}

QString RevealConfigPin(const QString &stored, bool *ok)
{
    // The stored text goes on as it is, without the test for empty that ProtectConfigPin has, and
    // ok is passed through, including its default of null. A caller that must tell a failure from
    // a PIN has to pass ok.
    return SecretStore::reveal(stored, ok);
}

} // namespace recorddata::data
