// The script the desktop shell runs at document start in each window's top frame, built on its own
// as one self-contained function (page-bridge.js). The shell wraps it in a function whose one
// parameter, `__KORVEL_SETTINGS__`, carries the window's settings.
import { installPageBridge, type PageBridgeScope, type PageBridgeSettings } from './pageBridge';

declare const __KORVEL_SETTINGS__: PageBridgeSettings;

installPageBridge(window as unknown as PageBridgeScope, __KORVEL_SETTINGS__);
