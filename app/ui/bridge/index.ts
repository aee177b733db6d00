// The pages' client of the desktop shell and of the local render service, in one import.
export { DESKTOP_COMMAND_NAMES, type DesktopCommandName } from './commandNames';
export * from './commands/index';
export * from './desktopRuntime';
export { EventSubscriptions, emitEvent, listenAppEvent, listenEvent, type StopListening } from './desktopEvents';
export { openFileDialog, saveFileDialog } from './desktopDialogs';
export { fileUrlForPath, LOCAL_SERVICE_BASE_URL } from './fileUrlForPath';
export { invokeCommand, toByteList, type ByteSource, type CommandArguments, type CommandOptions } from './invokeCommand';
export { useDesktopEvent } from './useDesktopEvent';
export * from './agentBridge';
export * from './localService';
