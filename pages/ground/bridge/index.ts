// The pages' client of the desktop shell and of the local render service, in one import.
export { COMMAND_CONTRACT, DESKTOP_COMMAND_NAMES, type CommandArgs, type CommandName, type CommandRecord } from './commandContract';
export * from './commands/index';
export * from './desktopRuntime';
export { EventSubscriptions, emitEvent, listenAppEvent, listenEvent, type StopListening } from './desktopEvents';
export { EVENT_CONTRACT, type DesktopEventName, type PageEventName } from './eventContract';
export { openFileDialog, saveFileDialog } from './desktopDialogs';
export { fileUrlForPath, LOCAL_SERVICE_BASE_URL } from './fileUrlForPath';
export { invokeCommand, toByteList, type ByteSource, type CommandOptions } from './invokeCommand';
export { installSystemColorPanelBridge } from './systemColorPanelBridge';
export { useDesktopEvent } from './useDesktopEvent';
export * from './agentBridge';
export * from './localService';
