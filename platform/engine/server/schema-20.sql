-- The server's schema, twentieth step (the documents' own identity in export targets): run by the server's owner after
-- the steps before it on a new server, and on a server made before it by `scripts/server upgrade` (or start), in one
-- transaction. Projects, tasks, tickets, users and locks stay.

SET search_path = public;

-- ---- A document's identity of its own in every export target

-- A document was known in export targets by its project's identifier and its number. A project file copied in the
-- file manager (or a sample opened twice) keeps both, and the documents each copy makes afterwards get the same
-- numbers: a database export of the second copy took the first copy's rows for its own. Every document made now gets
-- an identity of its own when it is made (`export_key`, random, far above any number a document was given), kept by
-- the copies of a project for the documents they share; a document made before keeps 0, its identity being its number
-- as before, under which the targets it went to hold it. The export run whose files were about to hold a document
-- (`export_run`) is written with the project before those files are put in place: a folder's record of a run that
-- stopped is believed for a document only when the project says that run was about to write it.
INSERT INTO public.qv_project_statements (step, position, statement)
SELECT 27, coalesce(max(s.position), 0) + 1,
       'ALTER TABLE qv_documents ADD COLUMN IF NOT EXISTS export_key BIGINT NOT NULL DEFAULT 0'
FROM public.qv_project_statements s;
INSERT INTO public.qv_project_statements (step, position, statement)
SELECT 27, coalesce(max(s.position), 0) + 1,
       'ALTER TABLE qv_documents ADD COLUMN IF NOT EXISTS export_run TEXT NOT NULL DEFAULT '''''
FROM public.qv_project_statements s;

CREATE OR REPLACE FUNCTION public.qv_project_store_version() RETURNS integer LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT 28
$$;
