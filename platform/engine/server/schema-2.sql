-- The server's schema, second step: run by the server's owner after schema.sql on a new server, and on a server made
-- before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets and users stay.
--
-- No login reaches beyond its role: no working role may create a schema (a schema named after a login or after the
-- server's owner would come first in that role's default path), sessions run with a fixed path, projects get their
-- schema from the server, and no one login's open transaction or lock stalls the others' receiving.

SET search_path = public;

-- The server schema's step, for `scripts/server upgrade`; a server made before has no such table.
CREATE TABLE public.qv_server_schema (version integer NOT NULL);
INSERT INTO public.qv_server_schema (version) VALUES (2);
ALTER TABLE public.qv_server_schema OWNER TO qv_owner;
REVOKE ALL ON public.qv_server_schema FROM PUBLIC;

-- ---- Schemas: only the server's own roles make them

-- A schema made by a login could shadow the program's functions for whoever has that schema first in its path (the
-- default path begins with "$user"); project schemas come from qv_create_project.
DO $$ BEGIN
  EXECUTE format('REVOKE CREATE ON DATABASE %I FROM PUBLIC, qv_setup, qv_administrator, qv_project_owner',
                 current_database());
  EXECUTE format('GRANT CREATE ON DATABASE %I TO qv_owner', current_database());
  -- Kept from the server's first answers to a login that hangs on to a transaction or to a dead network: a session
  -- idle inside a transaction ends, and the server probes connections that went quiet.
  EXECUTE format('ALTER DATABASE %I SET idle_in_transaction_session_timeout = %L', current_database(), '5min');
  EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_idle = 30', current_database());
  EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_interval = 10', current_database());
  EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_count = 6', current_database());
END $$;
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
-- qv_owner makes project schemas owned by the project owner role.
GRANT qv_project_owner TO qv_owner;

-- What a login's sessions start with: the program's schema after the catalog (which comes first unnamed), nothing a
-- user could make; and a bound on every statement (a station sets its own answer time over it).
CREATE FUNCTION public.qv_fix_session(p_name text) RETURNS void LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  EXECUTE format('ALTER ROLE %I SET search_path = public', p_name);
  EXECUTE format('ALTER ROLE %I SET statement_timeout = %L', p_name, '5min');
END $$;
ALTER FUNCTION public.qv_fix_session(text) OWNER TO qv_user_admin;
REVOKE ALL ON FUNCTION public.qv_fix_session(text) FROM PUBLIC;

-- Every login of the program's roles there is now.
DO $$
DECLARE r name;
BEGIN
  FOR r IN SELECT u.rolname FROM pg_roles u WHERE u.rolcanlogin AND NOT u.rolsuper
             AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(u.oid, g, 'MEMBER'))
  LOOP
    PERFORM public.qv_fix_session(r);
  END LOOP;
END $$;

CREATE OR REPLACE FUNCTION public.qv_create_user(p_name text, p_role text, p_verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET log_min_error_statement = panic AS $$
BEGIN
  PERFORM public.qv_require(ARRAY['qv_administrator']);
  IF p_name IS NULL OR p_name !~ '^[a-z_][a-z0-9_]{0,62}$' OR p_name LIKE 'qv\_%' OR p_name LIKE 'pg\_%' THEN
    RAISE EXCEPTION 'a user name holds lower-case letters, digits and _' USING ERRCODE = '22023';
  END IF;
  IF p_role IS NULL OR NOT (p_role = ANY (public.qv_working_roles())) THEN
    RAISE EXCEPTION 'a user gets one of the program''s roles' USING ERRCODE = '22023';
  END IF;
  IF p_verifier IS NULL OR p_verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION 'the password must come as a SCRAM-SHA-256 verifier' USING ERRCODE = '22023';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_name) THEN
    RAISE EXCEPTION 'user % exists', p_name USING ERRCODE = '42710';
  END IF;
  EXECUTE format('CREATE ROLE %I LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS IN ROLE %I',
                 p_name, p_role);
  EXECUTE format('ALTER ROLE %I PASSWORD %L', p_name, p_verifier);
  PERFORM public.qv_fix_session(p_name);
END $$;

-- A project's row and its schema, for the set-up station's upload (which then makes the project's tables in it);
-- answers the project's id. The schema's name comes from the key alone.
CREATE FUNCTION public.qv_create_project(p_name text) RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id bigint;
BEGIN
  PERFORM public.qv_require(ARRAY['qv_setup', 'qv_administrator']);
  INSERT INTO public.qv_projects (name) VALUES (p_name) RETURNING qv_projects.id INTO id;
  EXECUTE format('CREATE SCHEMA %I AUTHORIZATION qv_project_owner', 'qv_project_' || id);
  RETURN id;
END $$;
ALTER FUNCTION public.qv_create_project(text) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_create_project(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_create_project(text) TO qv_setup, qv_administrator;

-- ---- Queue counts: parts added by each change, never one row every taker must lock

-- A take used to update its queue's one counting row: a login that kept its transaction open after a take held
-- that row, and every other station's receive waited on it. Each change now adds a row of differences; a change
-- now and then folds rows other transactions do not hold into one, so that the parts stay few.
ALTER TABLE public.qv_queue_counts RENAME TO qv_queue_count_parts;
ALTER TABLE public.qv_queue_count_parts DROP CONSTRAINT qv_queue_counts_pkey;
ALTER TABLE public.qv_queue_count_parts ADD COLUMN id bigserial PRIMARY KEY;
CREATE INDEX qv_queue_count_parts_queue ON public.qv_queue_count_parts (project_id, stage);
ALTER TABLE public.qv_queue_count_parts OWNER TO qv_owner;
REVOKE ALL ON public.qv_queue_count_parts FROM PUBLIC, qv_administrator, qv_operator, qv_validator, qv_verifier,
  qv_senior_corrector, qv_setup;

CREATE VIEW public.qv_queue_counts AS
  SELECT project_id, stage, sum(open_tasks)::bigint AS open_tasks, sum(batches)::bigint AS batches,
         sum(documents)::bigint AS documents, sum(held_tasks)::bigint AS held_tasks, sum(changes)::bigint AS changes
  FROM public.qv_queue_count_parts GROUP BY project_id, stage;
ALTER VIEW public.qv_queue_counts OWNER TO qv_owner;
REVOKE ALL ON public.qv_queue_counts FROM PUBLIC;
GRANT SELECT ON public.qv_queue_counts TO qv_administrator, qv_operator, qv_validator, qv_verifier,
  qv_senior_corrector, qv_setup;

CREATE OR REPLACE FUNCTION public.qv_count_task_change() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  part bigint;
  -- What the old and the new row add to their queues' counts: open tasks, batches, documents, held tasks.
  old_open integer := 0;
  old_batches integer := 0;
  old_documents integer := 0;
  old_held integer := 0;
  new_open integer := 0;
  new_batches integer := 0;
  new_documents integer := 0;
  new_held integer := 0;
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') AND OLD.finished_at IS NULL THEN
    IF OLD.ticket_id IS NULL THEN
      old_open := 1;
      old_batches := cardinality(OLD.batch_ids);
      old_documents := OLD.document_count;
    ELSE
      old_held := 1;
    END IF;
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') AND NEW.finished_at IS NULL THEN
    IF NEW.ticket_id IS NULL THEN
      new_open := 1;
      new_batches := cardinality(NEW.batch_ids);
      new_documents := NEW.document_count;
    ELSE
      new_held := 1;
    END IF;
  END IF;
  -- A change within one queue (a take, a return) is one part.
  IF TG_OP = 'UPDATE' AND OLD.project_id = NEW.project_id AND OLD.stage = NEW.stage THEN
    INSERT INTO qv_queue_count_parts (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
      VALUES (NEW.project_id, NEW.stage, new_open - old_open, coalesce(new_batches - old_batches, 0),
              new_documents - old_documents, new_held - old_held, 1)
      RETURNING id INTO part;
  ELSE
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
      INSERT INTO qv_queue_count_parts (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
        VALUES (OLD.project_id, OLD.stage, -old_open, -coalesce(old_batches, 0), -old_documents, -old_held, 1)
        RETURNING id INTO part;
    END IF;
    IF TG_OP IN ('UPDATE', 'INSERT') THEN
      INSERT INTO qv_queue_count_parts (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
        VALUES (NEW.project_id, NEW.stage, new_open, coalesce(new_batches, 0), new_documents, new_held, 1)
        RETURNING id INTO part;
    END IF;
  END IF;
  -- Every so many parts, up to a few hundred parts no other transaction holds become one per queue. Parts another
  -- transaction is folding are passed over, never waited for.
  IF part % 64 = 0 THEN
    WITH folded AS (
        DELETE FROM qv_queue_count_parts p WHERE p.id IN (
          SELECT f.id FROM qv_queue_count_parts f ORDER BY f.id LIMIT 512 FOR UPDATE SKIP LOCKED)
        RETURNING p.*)
    INSERT INTO qv_queue_count_parts (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
      SELECT f.project_id, f.stage, sum(f.open_tasks), sum(f.batches), sum(f.documents), sum(f.held_tasks),
             sum(f.changes)
      FROM folded f GROUP BY f.project_id, f.stage;
  END IF;
  RETURN NULL;
END $$;

-- ---- Tickets: no lock one login can hold against the others

-- Expired tickets another transaction holds (one that is renewing it, say) are left to the next sweep.
CREATE OR REPLACE FUNCTION public.qv_sweep_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  swept bigint;
BEGIN
  DELETE FROM qv_tickets WHERE id IN (SELECT id FROM qv_tickets WHERE expires < now() FOR UPDATE SKIP LOCKED);
  GET DIAGNOSTICS swept = ROW_COUNT;
  RETURN swept > 0;
END $$;

-- The places of a client type limited by "max_tickets_<client type>": a ticket takes a free one. A limit was counted
-- under an advisory lock of its type, which any login could take and keep; a place taken in an open transaction
-- holds that place only.
CREATE TABLE public.qv_ticket_places (
  client_type integer NOT NULL,
  place integer NOT NULL,
  -- The ticket that took the place; a place whose ticket is gone or expired is free. No reference: a sweep that
  -- deletes the ticket would wait for whoever holds the place's row.
  ticket_id bigint,
  PRIMARY KEY (client_type, place)
);
ALTER TABLE public.qv_ticket_places OWNER TO qv_owner;
REVOKE ALL ON public.qv_ticket_places FROM PUBLIC;

-- The places follow the administrator's limits.
CREATE FUNCTION public.qv_make_ticket_places() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF NEW.name ~ '^max_tickets_-?[0-9]+$' AND NEW.value > 0 THEN
    INSERT INTO qv_ticket_places (client_type, place)
      SELECT substr(NEW.name, 13)::integer, s FROM generate_series(1, least(NEW.value, 10000)) s
      ON CONFLICT DO NOTHING;
  END IF;
  RETURN NULL;
END $$;
ALTER FUNCTION public.qv_make_ticket_places() OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_make_ticket_places() FROM PUBLIC;
CREATE TRIGGER qv_settings_ticket_places AFTER INSERT OR UPDATE ON public.qv_settings
  FOR EACH ROW EXECUTE FUNCTION public.qv_make_ticket_places();
INSERT INTO public.qv_ticket_places (client_type, place)
  SELECT substr(s.name, 13)::integer, g FROM public.qv_settings s, generate_series(1, least(s.value, 10000)) g
  WHERE s.name ~ '^max_tickets_-?[0-9]+$' AND s.value > 0;
-- The tickets held now take their places.
UPDATE public.qv_ticket_places p SET ticket_id = k.id
  FROM (SELECT id, client_type, row_number() OVER (PARTITION BY client_type ORDER BY id) AS n
        FROM public.qv_tickets WHERE expires >= now()) k
  WHERE p.client_type = k.client_type AND p.place = k.n;

CREATE OR REPLACE FUNCTION public.qv_acquire_ticket(p_client_type integer, p_user_role integer,
                                                    OUT ticket_id bigint, OUT lifetime_ms bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  max_tickets integer;
  free_place integer;
BEGIN
  PERFORM qv_require(qv_working_roles());
  PERFORM qv_sweep_tickets();
  SELECT value INTO max_tickets FROM qv_settings WHERE name = 'max_tickets_' || p_client_type;
  IF max_tickets IS NOT NULL THEN
    SELECT p.place INTO free_place FROM qv_ticket_places p
      WHERE p.client_type = p_client_type AND p.place <= max_tickets
        AND (p.ticket_id IS NULL OR NOT EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = p.ticket_id
                                                                             AND k.expires >= now()))
      ORDER BY p.place LIMIT 1 FOR UPDATE SKIP LOCKED;
    -- Tickets taken before the limit was set hold no place, and count too.
    IF free_place IS NULL OR (SELECT count(*) FROM qv_tickets k WHERE k.client_type = p_client_type
                                                                 AND k.expires >= now()) >= max_tickets THEN
      RAISE EXCEPTION 'at most % tickets of client type %', max_tickets, p_client_type
        USING ERRCODE = 'QV001', DETAIL = max_tickets::text;
    END IF;
  END IF;
  INSERT INTO qv_tickets (client_type, user_name, user_role, expires)
    VALUES (p_client_type, session_user, p_user_role, now() + qv_ticket_lifetime())
    RETURNING id, (extract(epoch FROM expires - now()) * 1000)::bigint INTO ticket_id, lifetime_ms;
  IF free_place IS NOT NULL THEN
    UPDATE qv_ticket_places SET ticket_id = qv_acquire_ticket.ticket_id
      WHERE client_type = p_client_type AND place = free_place;
  END IF;
END $$;


-- ---- Projects: their schemas and tables belong to a role no login is a member of

-- Set-up users and administrators owned the project tables through this role, so a trigger or a function one of them
-- put into a project ran inside another's ordinary write. They now change a project's tables through the two
-- functions below, which make only tables, columns and indexes, and its rows as before.
REVOKE qv_project_owner FROM qv_setup, qv_administrator;
DO $$
DECLARE
  r name;
  s name;
  o record;
BEGIN
  FOR r IN SELECT m.rolname FROM pg_auth_members a JOIN pg_roles m ON m.oid = a.member
           WHERE a.roleid = 'qv_project_owner'::regrole AND m.rolname <> 'qv_owner' LOOP
    EXECUTE format('REVOKE qv_project_owner FROM %I', r);
  END LOOP;
  -- What logins put into the projects' schemas before goes; the program makes none of it.
  FOR s IN SELECT n.nspname FROM pg_namespace n WHERE n.nspname ~ '^qv_project_[0-9]+$' LOOP
    EXECUTE format('ALTER SCHEMA %I OWNER TO qv_project_owner', s);
    FOR o IN SELECT c.relname, c.relkind FROM pg_class c WHERE c.relnamespace = s::regnamespace
               AND c.relkind IN ('r', 'p', 'S', 'v', 'm', 'f') AND c.relowner <> 'qv_project_owner'::regrole
               AND NOT (c.relkind = 'S' AND EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass
                                                     AND d.objid = c.oid AND d.deptype IN ('a', 'i'))) LOOP
      EXECUTE format('ALTER %s %I.%I OWNER TO qv_project_owner',
                     CASE o.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW'
                                    WHEN 'f' THEN 'FOREIGN TABLE' ELSE 'TABLE' END, s, o.relname);
    END LOOP;
    FOR o IN SELECT t.tgname, c.relname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
             WHERE c.relnamespace = s::regnamespace AND NOT t.tgisinternal LOOP
      EXECUTE format('DROP TRIGGER %I ON %I.%I', o.tgname, s, o.relname);
    END LOOP;
    FOR o IN SELECT w.rulename, c.relname FROM pg_rewrite w JOIN pg_class c ON c.oid = w.ev_class
             WHERE c.relnamespace = s::regnamespace AND c.relkind IN ('r', 'p') LOOP
      EXECUTE format('DROP RULE %I ON %I.%I', o.rulename, s, o.relname);
    END LOOP;
    FOR o IN SELECT p.oid::regprocedure AS f, p.prokind FROM pg_proc p WHERE p.pronamespace = s::regnamespace LOOP
      EXECUTE format('DROP %s %s CASCADE', CASE o.prokind WHEN 'p' THEN 'PROCEDURE' WHEN 'a' THEN 'AGGREGATE'
                                                           ELSE 'FUNCTION' END, o.f);
    END LOOP;
    FOR o IN SELECT c.relname, c.relkind FROM pg_class c WHERE c.relnamespace = s::regnamespace
               AND c.relkind IN ('v', 'm') LOOP
      EXECUTE format('DROP %s IF EXISTS %I.%I CASCADE', CASE o.relkind WHEN 'v' THEN 'VIEW' ELSE 'MATERIALIZED VIEW' END,
                     s, o.relname);
    END LOOP;
  END LOOP;
END $$;

-- A change of one project's tables, by a set-up user or an administrator: a table, a column or an index made, a
-- table renamed or dropped, nothing else; names unqualified (they are the project's), no second statement. Nothing the
-- project's tables hold may then call a function: a default, a check or an index expression runs as whoever writes.
CREATE FUNCTION public.qv_project_ddl(p_project bigint, p_statement text) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  project_schema text := 'qv_project_' || p_project;
  ident constant text := '[a-z_][a-z0-9_]*';
BEGIN
  PERFORM public.qv_require(ARRAY['qv_setup', 'qv_administrator']);
  IF NOT EXISTS (SELECT 1 FROM public.qv_projects WHERE id = p_project) OR to_regnamespace(project_schema) IS NULL THEN
    RAISE EXCEPTION 'project % has no schema', p_project USING ERRCODE = '3F000';
  END IF;
  IF p_statement IS NULL
     OR p_statement !~ ('^(CREATE TABLE (IF NOT EXISTS )?' || ident || ' \(|CREATE (UNIQUE )?INDEX (IF NOT EXISTS )?'
                        || ident || ' ON ' || ident || ' \(|ALTER TABLE ' || ident || ' (ADD COLUMN |RENAME TO '
                        || ident || '$)|DROP (TABLE|INDEX) (IF EXISTS )?' || ident || '$)')
     OR p_statement ~ '[;"$\\]|--|/\*|[A-Za-z_][A-Za-z0-9_]*\s*\.'
     OR p_statement ~* '\m(SELECT|OWNER|SCHEMA|TRIGGER|RULE|POLICY|SECURITY|ENABLE|DISABLE|FORCE|INHERITS|ATTACH|DETACH|TABLESPACE|USING|EXECUTE|GRANT|REVOKE|PARTITION|LIKE)\M' THEN
    RAISE EXCEPTION 'not a change of a project''s tables: %', left(p_statement, 200) USING ERRCODE = '42501';
  END IF;
  PERFORM set_config('search_path', quote_ident(project_schema) || ', pg_temp', true);
  EXECUTE p_statement;
  PERFORM set_config('search_path', 'pg_catalog, pg_temp', true);
  -- The catalog's own functions are not recorded as what an expression depends on: the stored expressions are read;
  -- a cast from one of its types to another (a default of 0 for a bigint) is no call of a function.
  IF EXISTS (SELECT 1 FROM pg_attrdef a JOIN pg_class c ON c.oid = a.adrelid
             WHERE c.relnamespace = project_schema::regnamespace AND a.adbin::text ~ '\{(FUNCEXPR [^{}]*:funcformat [03] |SUBLINK|AGGREF)')
     OR EXISTS (SELECT 1 FROM pg_constraint k WHERE k.connamespace = project_schema::regnamespace
                AND k.conbin IS NOT NULL AND k.conbin::text ~ '\{(FUNCEXPR [^{}]*:funcformat [03] |SUBLINK|AGGREF)')
     OR EXISTS (SELECT 1 FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid
                WHERE c.relnamespace = project_schema::regnamespace
                  AND (i.indexprs IS NOT NULL OR i.indpred IS NOT NULL)) THEN
    RAISE EXCEPTION 'a project''s table calls no function: %', left(p_statement, 200) USING ERRCODE = '42501';
  END IF;
  -- The rows of a table made here are the set-up users' to fill at once (an upgrade moves rows between tables); the
  -- other roles get theirs with qv_grant_project_rights.
  EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO qv_administrator, qv_setup',
                 project_schema);
  EXECUTE format('GRANT USAGE, UPDATE ON ALL SEQUENCES IN SCHEMA %I TO qv_administrator, qv_setup', project_schema);
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO qv_administrator, qv_setup', project_schema);
END $$;
ALTER FUNCTION public.qv_project_ddl(bigint, text) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_project_ddl(bigint, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_project_ddl(bigint, text) TO qv_setup, qv_administrator;
GRANT USAGE ON SCHEMA public TO qv_project_owner;
GRANT EXECUTE ON FUNCTION public.qv_require(text[]), public.qv_caller_in(text[]) TO qv_project_owner;
GRANT SELECT ON public.qv_projects TO qv_project_owner;

-- ---- Row rules on batch content

-- Whether the caller's live ticket holds the batch (a task over it, or its lock) or the document (its lock).
CREATE FUNCTION public.qv_caller_holds(p_project bigint, p_batch bigint, p_document bigint) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM qv_tickets k WHERE k.user_name = session_user AND k.expires >= now() AND (
      EXISTS (SELECT 1 FROM qv_locks l WHERE l.ticket_id = k.id AND l.project_id = p_project
                AND ((l.kind = 'B' AND l.object_id = p_batch) OR (l.kind = 'D' AND l.object_id = p_document)))
      OR EXISTS (SELECT 1 FROM qv_tasks t WHERE t.ticket_id = k.id AND t.project_id = p_project
                   AND p_batch = ANY (t.batch_ids))))
$$;
-- Whether another user's live ticket holds the batch or the document for writing.
CREATE FUNCTION public.qv_held_elsewhere(p_project bigint, p_batch bigint, p_document bigint) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
    WHERE l.project_id = p_project AND k.user_name <> session_user AND k.expires >= now()
      AND ((l.kind = 'B' AND l.object_id = p_batch) OR (l.kind = 'D' AND l.object_id = p_document)))
$$;
ALTER FUNCTION public.qv_caller_holds(bigint, bigint, bigint) OWNER TO qv_owner;
ALTER FUNCTION public.qv_held_elsewhere(bigint, bigint, bigint) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_caller_holds(bigint, bigint, bigint), public.qv_held_elsewhere(bigint, bigint, bigint)
  FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_caller_holds(bigint, bigint, bigint), public.qv_held_elsewhere(bigint, bigint, bigint)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup;

-- The row rules of a project's batch content for the stations at work: a row of a batch or document another user's
-- station holds for writing is not theirs to change, and they delete rows only of what their own live ticket holds
-- (a task over the batch, or its lock). Set-up users and administrators keep every row. Made again with the rights.
CREATE FUNCTION public.qv_content_rules(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  p text := p_project::text;
  content constant text := 'qv_operator, qv_validator, qv_verifier, qv_senior_corrector';
  r record;
  batch_of_document constant text := '(SELECT d.batch_id FROM %1$I.qv_documents d WHERE d.id = %2$s)';
  document_of_page constant text := '(SELECT g.document_id FROM %1$I.qv_pages g WHERE g.id = %2$s)';
BEGIN
  -- table, the row's batch, the row's document (SQL over the row's columns).
  FOR r IN SELECT * FROM (VALUES
      ('qv_batches', 'id', 'NULL::bigint', true),
      ('qv_documents', 'batch_id', 'id', true),
      ('qv_pages', format(batch_of_document, s, 'document_id'), 'document_id', true),
      ('qv_field_values', format(batch_of_document, s, 'document_id'), 'document_id', false),
      ('qv_document_nodes', format(batch_of_document, s, 'document_id'), 'document_id', false),
      ('qv_rule_errors', format(batch_of_document, s, 'document_id'), 'document_id', false),
      ('qv_registration', format('coalesce(batch_id, %s)', format(batch_of_document, s, 'document_id')), 'document_id',
       false),
      ('qv_page_tables', format(batch_of_document, s, format(document_of_page, s, 'page_id')),
       format(document_of_page, s, 'page_id'), false),
      ('qv_page_registrations', format(batch_of_document, s, format(document_of_page, s, 'page_id')),
       format(document_of_page, s, 'page_id'), false),
      ('qv_page_block_regions', format(batch_of_document, s, format(document_of_page, s, 'page_id')),
       format(document_of_page, s, 'page_id'), false)) AS t(name, batch, document, holder_only)
  LOOP
    CONTINUE WHEN to_regclass(quote_ident(s) || '.' || r.name) IS NULL;
    EXECUTE format('ALTER TABLE %I.%I ENABLE ROW LEVEL SECURITY', s, r.name);
    EXECUTE format('DROP POLICY IF EXISTS qv_content_read ON %I.%I', s, r.name);
    EXECUTE format('DROP POLICY IF EXISTS qv_content_setup ON %I.%I', s, r.name);
    EXECUTE format('DROP POLICY IF EXISTS qv_content_add ON %I.%I', s, r.name);
    EXECUTE format('DROP POLICY IF EXISTS qv_content_change ON %I.%I', s, r.name);
    EXECUTE format('DROP POLICY IF EXISTS qv_content_delete ON %I.%I', s, r.name);
    EXECUTE format('CREATE POLICY qv_content_read ON %I.%I FOR SELECT USING (true)', s, r.name);
    EXECUTE format('CREATE POLICY qv_content_setup ON %I.%I TO qv_administrator, qv_setup USING (true) WITH CHECK (true)',
                   s, r.name);
    EXECUTE format('CREATE POLICY qv_content_add ON %I.%I FOR INSERT TO %s WITH CHECK (true)', s, r.name, content);
    EXECUTE format('CREATE POLICY qv_content_change ON %I.%I FOR UPDATE TO %s '
                   'USING (NOT public.qv_held_elsewhere(%s, %s, %s)) WITH CHECK (true)',
                   s, r.name, content, p, r.batch, r.document);
    EXECUTE format('CREATE POLICY qv_content_delete ON %I.%I FOR DELETE TO %s USING (%s)', s, r.name, content,
                   CASE WHEN r.holder_only THEN format('public.qv_caller_holds(%s, %s, %s)', p, r.batch, r.document)
                        ELSE format('NOT public.qv_held_elsewhere(%s, %s, %s)', p, r.batch, r.document) END);
  END LOOP;
  -- An image goes with its page: one that no page shows any more is anyone's to delete.
  IF to_regclass(quote_ident(s) || '.qv_images') IS NOT NULL THEN
    EXECUTE format('ALTER TABLE %I.qv_images ENABLE ROW LEVEL SECURITY', s);
    EXECUTE format('DROP POLICY IF EXISTS qv_content_read ON %I.qv_images', s);
    EXECUTE format('DROP POLICY IF EXISTS qv_content_setup ON %I.qv_images', s);
    EXECUTE format('DROP POLICY IF EXISTS qv_content_add ON %I.qv_images', s);
    EXECUTE format('DROP POLICY IF EXISTS qv_content_change ON %I.qv_images', s);
    EXECUTE format('DROP POLICY IF EXISTS qv_content_delete ON %I.qv_images', s);
    EXECUTE format('CREATE POLICY qv_content_read ON %I.qv_images FOR SELECT USING (true)', s);
    EXECUTE format('CREATE POLICY qv_content_setup ON %I.qv_images TO qv_administrator, qv_setup USING (true) '
                   'WITH CHECK (true)', s);
    EXECUTE format('CREATE POLICY qv_content_add ON %I.qv_images FOR INSERT TO %s WITH CHECK (true)', s, content);
    EXECUTE format('CREATE POLICY qv_content_change ON %1$I.qv_images FOR UPDATE TO %2$s USING (NOT EXISTS ('
                   'SELECT 1 FROM %1$I.qv_pages g JOIN %1$I.qv_documents d ON d.id = g.document_id '
                   'WHERE (g.image_id = qv_images.id) AND public.qv_held_elsewhere(%3$s, d.batch_id, d.id))) '
                   'WITH CHECK (true)', s, content, p);
    EXECUTE format('CREATE POLICY qv_content_delete ON %1$I.qv_images FOR DELETE TO %2$s USING (NOT EXISTS ('
                   'SELECT 1 FROM %1$I.qv_pages g JOIN %1$I.qv_documents d ON d.id = g.document_id '
                   'WHERE g.image_id = qv_images.id AND NOT public.qv_caller_holds(%3$s, d.batch_id, d.id)))',
                   s, content, p);
  END IF;
END $$;
ALTER FUNCTION public.qv_content_rules(bigint) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_content_rules(bigint) FROM PUBLIC;

-- The rights of the program's roles in a project's tables, given again after each change of them. The set-up
-- station and the administrator keep the project's settings and definitions; the stations at work read them and
-- write batch content: the tables below (a content table a later engine adds comes with a later step of this
-- schema), batches (operators make and delete them, every station changes one), and operators keep import profiles.
CREATE FUNCTION public.qv_grant_project_rights(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  t text;
  working constant text := 'qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup';
  setup constant text := 'qv_administrator, qv_setup';
  content constant text := 'qv_operator, qv_validator, qv_verifier, qv_senior_corrector';
BEGIN
  PERFORM public.qv_require(ARRAY['qv_setup', 'qv_administrator']);
  IF NOT EXISTS (SELECT 1 FROM public.qv_projects WHERE id = p_project) OR to_regnamespace(s) IS NULL THEN
    RAISE EXCEPTION 'project % has no schema', p_project USING ERRCODE = '3F000';
  END IF;
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO %s', s, working);
  EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO %s', s, working);
  EXECUTE format('GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO %s', s, setup);
  EXECUTE format('GRANT USAGE ON ALL SEQUENCES IN SCHEMA %I TO %s', s, working);
  -- An upload sets where the keys of its rows go on.
  EXECUTE format('GRANT UPDATE ON ALL SEQUENCES IN SCHEMA %I TO %s', s, setup);
  FOREACH t IN ARRAY ARRAY['qv_documents', 'qv_images', 'qv_pages', 'qv_registration', 'qv_field_values',
                           'qv_document_nodes', 'qv_page_tables', 'qv_page_registrations', 'qv_page_block_regions',
                           'qv_template_fingerprints', 'qv_hot_folder_files', 'qv_rule_errors'] LOOP
    IF to_regclass(quote_ident(s) || '.' || t) IS NULL THEN
      RAISE EXCEPTION 'project % has no table %', p_project, t USING ERRCODE = '42P01';
    END IF;
    EXECUTE format('GRANT INSERT, UPDATE, DELETE ON %I.%I TO %s', s, t, content);
  END LOOP;
  EXECUTE format('GRANT UPDATE ON %I.qv_batches TO %s', s, content);
  EXECUTE format('GRANT INSERT, DELETE ON %I.qv_batches TO qv_operator', s);
  EXECUTE format('GRANT INSERT, UPDATE, DELETE ON %I.qv_named, %I.qv_import_profiles TO qv_operator', s, s);
  -- Operators keep import profiles (list 2): rows of that list only, of a table that also lists definitions.
  EXECUTE format('ALTER TABLE %I.qv_named ENABLE ROW LEVEL SECURITY', s);
  EXECUTE format('DROP POLICY IF EXISTS qv_named_read ON %I.qv_named', s);
  EXECUTE format('DROP POLICY IF EXISTS qv_named_setup ON %I.qv_named', s);
  EXECUTE format('DROP POLICY IF EXISTS qv_named_profiles ON %I.qv_named', s);
  EXECUTE format('CREATE POLICY qv_named_read ON %I.qv_named FOR SELECT USING (true)', s);
  EXECUTE format('CREATE POLICY qv_named_setup ON %I.qv_named TO %s USING (true) WITH CHECK (true)', s, setup);
  EXECUTE format('CREATE POLICY qv_named_profiles ON %I.qv_named TO qv_operator USING (list = 2) WITH CHECK (list = 2)',
                 s);
  PERFORM public.qv_content_rules(p_project);
END $$;
ALTER FUNCTION public.qv_grant_project_rights(bigint) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_grant_project_rights(bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_grant_project_rights(bigint) TO qv_setup, qv_administrator;

-- ---- Writes under a lock: fenced by the ticket that holds it

-- A station opens each write with the locks it believes it holds, each with the ticket it took it under: the write is
-- refused (QV005) when one of those tickets expired or the lock moved on, and the tickets stay, with their locks, until
-- the write ends (a sweep passes over them meanwhile). A station whose ticket expired so never writes over another's.
CREATE FUNCTION public.qv_fence(p_project bigint, p_tickets bigint[], p_kinds "char"[], p_objects bigint[])
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM 1 FROM qv_tickets k WHERE k.id = ANY (p_tickets) AND k.user_name = session_user AND k.expires >= now()
    ORDER BY k.id FOR KEY SHARE OF k;
  IF cardinality(p_tickets) <> cardinality(p_kinds) OR cardinality(p_tickets) <> cardinality(p_objects)
     OR EXISTS (SELECT 1 FROM unnest(p_tickets, p_kinds, p_objects) AS h(ticket, kind, object)
                WHERE NOT EXISTS (SELECT 1 FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
                                  WHERE l.project_id = p_project AND l.kind = h.kind AND l.object_id = h.object
                                    AND l.ticket_id = h.ticket AND k.user_name = session_user
                                    AND k.expires >= now())) THEN
    RAISE EXCEPTION 'a lock of this station is lost: its ticket expired or the lock moved on' USING ERRCODE = 'QV005';
  END IF;
END $$;
ALTER FUNCTION public.qv_fence(bigint, bigint[], "char"[], bigint[]) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_fence(bigint, bigint[], "char"[], bigint[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_fence(bigint, bigint[], "char"[], bigint[]) TO qv_administrator, qv_operator,
  qv_validator, qv_verifier, qv_senior_corrector, qv_setup;

-- The projects there are now get their row rules.
DO $$
DECLARE p bigint;
BEGIN
  FOR p IN SELECT id FROM public.qv_projects WHERE to_regnamespace('qv_project_' || id) IS NOT NULL LOOP
    PERFORM public.qv_content_rules(p);
  END LOOP;
END $$;

-- ---- Exception tasks change only for a station at work

-- A login without a live ticket changed and deleted the waiting exception tasks of any project.
CREATE OR REPLACE FUNCTION public.qv_waiting_exception_task(p_task bigint, p_project bigint) RETURNS qv_tasks
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  task qv_tasks;
BEGIN
  PERFORM qv_require(qv_exception_roles());
  IF NOT EXISTS (SELECT 1 FROM qv_tickets k WHERE k.user_name = session_user AND k.expires >= now()) THEN
    RAISE EXCEPTION '% holds no live ticket', session_user USING ERRCODE = 'QV002';
  END IF;
  SELECT * INTO task FROM qv_tasks WHERE id = p_task AND project_id = p_project AND stage = 1000
    AND ticket_id IS NULL AND finished_at IS NULL FOR UPDATE;
  IF task.id IS NULL THEN
    RAISE EXCEPTION 'task % is no waiting exception task of project %', p_task, p_project USING ERRCODE = 'QV004';
  END IF;
  RETURN task;
END $$;
