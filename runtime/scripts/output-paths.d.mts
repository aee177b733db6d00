// Types of the output paths module, for the tests and the export engine.
export const APP_FOLDER_NAME: string;
export function userVideosFolder(env?: Record<string, string | undefined>): string;
export function renderOutputRoot(env?: Record<string, string | undefined>): string;
export function safeFileName(name: unknown, fallback?: string): string;
export function uniqueFilePath(file: string, reserved?: Set<string>): string;
export function placeWithoutReplacing(temporary: string, wanted: string): string;
export function ensureFolder(folder: string): string;
