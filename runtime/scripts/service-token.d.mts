// Types of the local service's per-launch secret module.
export const APP_FOLDER_NAME: string;
export const TOKEN_FILE_NAME: string;
export const MIN_TOKEN_LENGTH: number;
export function appRuntimeDir(env?: Record<string, string | undefined>): string;
export function serviceTokenPath(env?: Record<string, string | undefined>): string;
export function isWellFormedToken(token: unknown): boolean;
export function readServiceToken(file: string): string | undefined;
export function newServiceToken(): string;
export function writeServiceToken(file: string, token: string): void;
export function loadServiceToken(env?: Record<string, string | undefined>): { file: string; token: string; fresh: boolean };
export function tokenMatches(presented: string | undefined, token: string): boolean;
