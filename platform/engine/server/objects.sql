-- What the server's schema makes, object by object, for `scripts/server upgrade`: run by the server's owner, in a
-- session of its own, on a scratch database that took the schema's steps (the reference) and on the server's database.
-- It makes functions in the session's temporary schema only, and changes nothing else.
--
-- pg_temp.qv_objects(schemas, whole) lists every object in the given schemas, and with `whole` every object of the
-- database beside them and every role the program owns: one row an object, with the name the owner's output gives it
-- (`ident`, unique), its exact definition (`def`), the statement that makes it as it stands (`make`, where one can)
-- and the one that removes it (`drop`). `seq` orders the removals (dependents first) and, backwards, the makes.
-- Names come out schema-qualified whatever the path: the session's path is the catalog's alone.

SET search_path = pg_catalog, pg_temp;
SET client_min_messages = warning;

-- Where the tables of project `p_project` stand (the step and position of the next statement they take), NULL without
-- a record of it.
CREATE FUNCTION pg_temp.qv_project_standing(p_project bigint) RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  standing text;
BEGIN
  IF to_regclass('public.qv_project_tables') IS NULL THEN
    RETURN NULL;
  END IF;
  EXECUTE 'SELECT t.step || '','' || t.position FROM public.qv_project_tables t WHERE t.project_id = $1'
    INTO standing USING p_project;
  RETURN standing;
END $$;

-- The kind acldefault takes for a kind of default rights.
CREATE FUNCTION pg_temp.qv_acl_kind(p_objtype "char") RETURNS "char" LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE p_objtype WHEN 'S' THEN 's' WHEN 'T' THEN 'T' WHEN 'f' THEN 'f' WHEN 'n' THEN 'n' ELSE 'r' END::"char"
$$;

-- A role as an owner's output and a statement name it.
CREATE FUNCTION pg_temp.qv_role(p_oid oid) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN p_oid = 0 THEN 'PUBLIC' ELSE (SELECT quote_ident(r.rolname) FROM pg_roles r WHERE r.oid = p_oid) END
$$;

-- The rights an ACL gives, one row a right, the owner's own left out (every object's owner holds them).
CREATE FUNCTION pg_temp.qv_rights(p_acl aclitem[], p_owner oid)
RETURNS TABLE (grantee text, privilege text, grantable boolean) LANGUAGE sql STABLE AS $$
  SELECT pg_temp.qv_role(a.grantee), a.privilege_type, a.is_grantable FROM aclexplode(p_acl) a
  WHERE a.grantee IS DISTINCT FROM p_owner
$$;

-- The grant of one right and the revoke of it: `target` is what follows ON (TABLE x, FUNCTION f(…), SCHEMA s …);
-- a column's right names the column.
CREATE FUNCTION pg_temp.qv_right_rows(p_kind text, p_target text, p_shown text, p_acl aclitem[], p_owner oid,
                                      p_column text DEFAULT NULL, p_parent text DEFAULT NULL)
RETURNS TABLE (kind text, ident text, def text, make text, drop text, seq integer, parent text) LANGUAGE sql STABLE AS $$
  SELECT 'right', format('right %s%s on %s of %s', r.privilege, coalesce(' (' || p_column || ')', ''), p_shown, r.grantee),
         r.grantable::text,
         format('GRANT %s%s ON %s %s TO %s%s', r.privilege, coalesce(' (' || p_column || ')', ''), p_kind, p_target,
                r.grantee, CASE WHEN r.grantable THEN ' WITH GRANT OPTION' ELSE '' END),
         format('REVOKE %s%s ON %s %s FROM %s CASCADE', r.privilege, coalesce(' (' || p_column || ')', ''), p_kind,
                p_target, r.grantee),
         90, coalesce(p_parent, p_shown)
  FROM pg_temp.qv_rights(p_acl, p_owner) r
$$;

-- A relation as the owner's output names it.
CREATE FUNCTION pg_temp.qv_relation(p_relation oid) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT CASE c.relkind WHEN 'v' THEN 'view ' WHEN 'm' THEN 'view ' WHEN 'S' THEN 'sequence '
                        WHEN 'i' THEN 'index ' WHEN 'I' THEN 'index ' WHEN 'f' THEN 'foreign table '
                        ELSE 'table ' END || c.oid::regclass::text
  FROM pg_class c WHERE c.oid = p_relation
$$;

CREATE FUNCTION pg_temp.qv_objects(p_schemas text[], p_whole boolean)
RETURNS TABLE (kind text, ident text, def text, make text, drop text, seq integer, parent text) LANGUAGE plpgsql AS $$
DECLARE
  spaces oid[] := ARRAY(SELECT n.oid FROM pg_namespace n WHERE n.nspname = ANY (p_schemas));
  -- The reference's own user (what the program gives a user) is looked at as a user.
  program_roles oid[] := ARRAY(SELECT r.oid FROM pg_roles r WHERE r.rolname LIKE 'qv\_%'
                                 AND r.rolname <> 'qv_reference_user');
  projects text[] := '{}';
BEGIN
  IF to_regclass('public.qv_projects') IS NOT NULL THEN
    EXECUTE 'SELECT array_agg(''qv_project_'' || p.id) FROM public.qv_projects p' INTO projects;
    projects := coalesce(projects, '{}');
  END IF;
  -- ---- Schemas: their owner and rights.
  RETURN QUERY
    SELECT 'schema', 'schema ' || n.nspname::text, 'owner ' || pg_temp.qv_role(n.nspowner),
           format('ALTER SCHEMA %I OWNER TO %s', n.nspname, pg_temp.qv_role(n.nspowner)),
           format('DROP SCHEMA %I CASCADE', n.nspname), 80, NULL::text
    FROM pg_namespace n WHERE n.oid = ANY (spaces);
  RETURN QUERY
    SELECT x.* FROM pg_namespace n,
      LATERAL pg_temp.qv_right_rows('SCHEMA', quote_ident(n.nspname), 'schema ' || n.nspname,
                                    coalesce(n.nspacl, acldefault('n', n.nspowner)), n.nspowner) x
    WHERE n.oid = ANY (spaces);

  -- ---- Relations: tables, views, sequences, indexes of their own (a constraint's index comes with it).
  RETURN QUERY
    SELECT CASE c.relkind WHEN 'v' THEN 'view' WHEN 'm' THEN 'view' WHEN 'S' THEN 'sequence'
                          WHEN 'i' THEN 'index' WHEN 'I' THEN 'index' WHEN 'f' THEN 'foreign table' ELSE 'table' END,
           pg_temp.qv_relation(c.oid),
           jsonb_build_object(
             'name', c.oid::regclass::text, 'kind', c.relkind, 'owner', CASE WHEN c.relkind IN ('i', 'I') THEN NULL ELSE pg_temp.qv_role(c.relowner) END,
             'persistence', c.relpersistence, 'rls', c.relrowsecurity, 'force', c.relforcerowsecurity,
             'options', coalesce(c.reloptions, '{}'), 'identity', c.relreplident,
             'parents', ARRAY(SELECT i.inhparent::regclass::text FROM pg_inherits i WHERE i.inhrelid = c.oid
                              ORDER BY i.inhseqno),
             'view', CASE WHEN c.relkind IN ('v', 'm') THEN pg_get_viewdef(c.oid) END,
             'index', CASE WHEN c.relkind IN ('i', 'I') THEN pg_get_indexdef(c.oid) END,
             'sequence', (SELECT jsonb_build_object('type', s.seqtypid::regtype::text, 'start', s.seqstart,
                                                    'increment', s.seqincrement, 'max', s.seqmax, 'min', s.seqmin,
                                                    'cache', s.seqcache, 'cycle', s.seqcycle,
                                                    'owned', (SELECT d.refobjid::regclass::text || '.' ||
                                                                     quote_ident(a.attname)
                                                              FROM pg_depend d JOIN pg_attribute a
                                                                ON a.attrelid = d.refobjid AND a.attnum = d.refobjsubid
                                                              WHERE d.classid = 'pg_class'::regclass
                                                                AND d.objid = c.oid AND d.deptype IN ('a', 'i')
                                                                AND d.refclassid = 'pg_class'::regclass
                                                              LIMIT 1))
                          FROM pg_sequence s WHERE s.seqrelid = c.oid))::text,
           CASE c.relkind
             WHEN 'v' THEN format('CREATE OR REPLACE VIEW %s AS %s', c.oid::regclass, pg_get_viewdef(c.oid))
             WHEN 'i' THEN pg_get_indexdef(c.oid)
             WHEN 'S' THEN (SELECT format('CREATE SEQUENCE %s AS %s INCREMENT %s MINVALUE %s MAXVALUE %s START %s CACHE %s %s',
                                          c.oid::regclass, s.seqtypid::regtype, s.seqincrement, s.seqmin, s.seqmax,
                                          s.seqstart, s.seqcache,
                                          CASE WHEN s.seqcycle THEN 'CYCLE' ELSE 'NO CYCLE' END)
                            FROM pg_sequence s WHERE s.seqrelid = c.oid)
           END,
           format('DROP %s IF EXISTS %s CASCADE',
                  CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'S' THEN 'SEQUENCE'
                                 WHEN 'i' THEN 'INDEX' WHEN 'I' THEN 'INDEX' WHEN 'f' THEN 'FOREIGN TABLE'
                                 ELSE 'TABLE' END, c.oid::regclass),
           CASE c.relkind WHEN 'v' THEN 40 WHEN 'm' THEN 40 WHEN 'i' THEN 45 WHEN 'I' THEN 45 WHEN 'S' THEN 55
                          ELSE 50 END,
           CASE WHEN c.relkind IN ('i', 'I') THEN (SELECT pg_temp.qv_relation(x.indrelid) FROM pg_index x
                                                   WHERE x.indexrelid = c.oid)
                ELSE 'schema ' || (SELECT n.nspname FROM pg_namespace n WHERE n.oid = c.relnamespace) END
    FROM pg_class c
    WHERE c.relnamespace = ANY (spaces) AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f', 'i', 'I')
      AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = c.oid AND k.contype IN ('p', 'u', 'x'));
  -- Rights on them, and on their columns.
  RETURN QUERY
    SELECT x.* FROM pg_class c,
      LATERAL pg_temp.qv_right_rows(CASE WHEN c.relkind = 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, c.oid::regclass::text,
                                    c.oid::regclass::text,
                                    coalesce(c.relacl, acldefault(CASE WHEN c.relkind = 'S' THEN 's' ELSE 'r' END::"char",
                                                                  c.relowner)), c.relowner, NULL,
                                    pg_temp.qv_relation(c.oid)) x
    WHERE c.relnamespace = ANY (spaces) AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f');
  RETURN QUERY
    SELECT x.* FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid,
      LATERAL pg_temp.qv_right_rows('TABLE', c.oid::regclass::text, c.oid::regclass::text, a.attacl, c.relowner,
                                    quote_ident(a.attname), pg_temp.qv_relation(c.oid)) x
    WHERE c.relnamespace = ANY (spaces) AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND a.attacl IS NOT NULL
      AND a.attnum > 0 AND NOT a.attisdropped;

  -- ---- Columns and their defaults.
  RETURN QUERY
    SELECT 'column', format('column %s.%s', c.oid::regclass, quote_ident(a.attname)),
           jsonb_build_object('table', c.oid::regclass::text, 'name', quote_ident(a.attname),
                              'type', format_type(a.atttypid, a.atttypmod), 'notnull', a.attnotnull,
                              'identity', a.attidentity, 'generated', a.attgenerated,
                              'generation', CASE WHEN a.attgenerated <> '' THEN
                                              (SELECT pg_get_expr(d.adbin, d.adrelid) FROM pg_attrdef d
                                               WHERE d.adrelid = c.oid AND d.adnum = a.attnum) END,
                              'collation', CASE WHEN a.attcollation <> t.typcollation THEN a.attcollation::regcollation::text END)::text,
           format('ALTER TABLE %s ADD COLUMN %I %s', c.oid::regclass, a.attname, format_type(a.atttypid, a.atttypmod)),
           format('ALTER TABLE %s DROP COLUMN IF EXISTS %I CASCADE', c.oid::regclass, a.attname), 60,
           pg_temp.qv_relation(c.oid)
    FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid JOIN pg_type t ON t.oid = a.atttypid
    WHERE c.relnamespace = ANY (spaces) AND c.relkind IN ('r', 'p', 'f') AND a.attnum > 0 AND NOT a.attisdropped;
  RETURN QUERY
    SELECT 'default', format('default of %s.%s', c.oid::regclass, quote_ident(a.attname)),
           pg_get_expr(d.adbin, d.adrelid),
           format('ALTER TABLE %s ALTER COLUMN %I SET DEFAULT %s', c.oid::regclass, a.attname,
                  pg_get_expr(d.adbin, d.adrelid)),
           format('ALTER TABLE %s ALTER COLUMN %I DROP DEFAULT', c.oid::regclass, a.attname), 30,
           pg_temp.qv_relation(c.oid)
    FROM pg_attrdef d JOIN pg_class c ON c.oid = d.adrelid
      JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum
    WHERE c.relnamespace = ANY (spaces) AND a.attgenerated = '' AND NOT a.attisdropped;

  -- ---- Constraints (a constraint trigger is a trigger), triggers, rules, row rules.
  RETURN QUERY
    SELECT 'constraint', format('constraint %s on %s', quote_ident(k.conname), k.conrelid::regclass),
           pg_get_constraintdef(k.oid),
           format('ALTER TABLE %s ADD CONSTRAINT %I %s', k.conrelid::regclass, k.conname, pg_get_constraintdef(k.oid)),
           format('ALTER TABLE %s DROP CONSTRAINT IF EXISTS %I CASCADE', k.conrelid::regclass, k.conname),
           CASE k.contype WHEN 'f' THEN 20 WHEN 'c' THEN 21 ELSE 22 END, pg_temp.qv_relation(k.conrelid)
    FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid
    WHERE c.relnamespace = ANY (spaces) AND k.contype <> 't';
  RETURN QUERY
    SELECT 'trigger', format('trigger %s on %s', quote_ident(g.tgname), g.tgrelid::regclass),
           pg_get_triggerdef(g.oid) || ' ' || g.tgenabled::text,
           pg_get_triggerdef(g.oid) || CASE g.tgenabled
             WHEN 'D' THEN format('; ALTER TABLE %s DISABLE TRIGGER %I', g.tgrelid::regclass, g.tgname)
             WHEN 'R' THEN format('; ALTER TABLE %s ENABLE REPLICA TRIGGER %I', g.tgrelid::regclass, g.tgname)
             WHEN 'A' THEN format('; ALTER TABLE %s ENABLE ALWAYS TRIGGER %I', g.tgrelid::regclass, g.tgname)
             ELSE '' END,
           format('DROP TRIGGER IF EXISTS %I ON %s', g.tgname, g.tgrelid::regclass), 10, pg_temp.qv_relation(g.tgrelid)
    FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid
    WHERE c.relnamespace = ANY (spaces) AND NOT g.tgisinternal;
  RETURN QUERY
    SELECT 'rule', format('rule %s on %s', quote_ident(w.rulename), w.ev_class::regclass),
           pg_get_ruledef(w.oid) || ' ' || w.ev_enabled::text, pg_get_ruledef(w.oid),
           format('DROP RULE IF EXISTS %I ON %s', w.rulename, w.ev_class::regclass), 10, pg_temp.qv_relation(w.ev_class)
    FROM pg_rewrite w JOIN pg_class c ON c.oid = w.ev_class
    WHERE c.relnamespace = ANY (spaces) AND w.rulename <> '_RETURN';
  RETURN QUERY
    SELECT 'row rule', format('row rule %s on %s', quote_ident(p.polname), p.polrelid::regclass),
           concat_ws(' ', p.polcmd, p.polpermissive,
                     ARRAY(SELECT pg_temp.qv_role(r) FROM unnest(p.polroles) r ORDER BY 1)::text,
                     'using', pg_get_expr(p.polqual, p.polrelid), 'check', pg_get_expr(p.polwithcheck, p.polrelid)),
           format('CREATE POLICY %I ON %s AS %s FOR %s TO %s%s%s', p.polname, p.polrelid::regclass,
                  CASE WHEN p.polpermissive THEN 'PERMISSIVE' ELSE 'RESTRICTIVE' END,
                  CASE p.polcmd WHEN 'r' THEN 'SELECT' WHEN 'a' THEN 'INSERT' WHEN 'w' THEN 'UPDATE'
                                WHEN 'd' THEN 'DELETE' ELSE 'ALL' END,
                  (SELECT string_agg(pg_temp.qv_role(r.oid), ', ' ORDER BY r.n)
                   FROM unnest(p.polroles) WITH ORDINALITY r(oid, n)),
                  ' USING (' || pg_get_expr(p.polqual, p.polrelid) || ')',
                  ' WITH CHECK (' || pg_get_expr(p.polwithcheck, p.polrelid) || ')'),
           format('DROP POLICY IF EXISTS %I ON %s', p.polname, p.polrelid::regclass), 10,
           pg_temp.qv_relation(p.polrelid)
    FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid
    WHERE c.relnamespace = ANY (spaces);

  -- ---- Functions (by signature), their owner and rights; an extension's are the extension's.
  RETURN QUERY
    SELECT 'function', 'function ' || f.oid::regprocedure::text,
           jsonb_build_object('name', f.oid::regprocedure::text, 'owner', pg_temp.qv_role(f.proowner),
                              'definition', CASE WHEN f.prokind IN ('f', 'p', 'w') THEN pg_get_functiondef(f.oid)
                                                 ELSE f.prokind::text END)::text,
           CASE WHEN f.prokind IN ('f', 'p') THEN
             pg_get_functiondef(f.oid) || format('; ALTER ROUTINE %s OWNER TO %s', f.oid::regprocedure,
                                                 pg_temp.qv_role(f.proowner)) END,
           format('DROP %s IF EXISTS %s CASCADE', CASE f.prokind WHEN 'p' THEN 'PROCEDURE' WHEN 'a' THEN 'AGGREGATE'
                                                                 ELSE 'FUNCTION' END, f.oid::regprocedure),
           70, 'schema ' || (SELECT n.nspname FROM pg_namespace n WHERE n.oid = f.pronamespace)
    FROM pg_proc f
    WHERE f.pronamespace = ANY (spaces)
      AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = f.oid
                      AND d.deptype = 'e');
  RETURN QUERY
    SELECT x.* FROM pg_proc f,
      LATERAL pg_temp.qv_right_rows('ROUTINE', f.oid::regprocedure::text, 'function ' || f.oid::regprocedure::text,
                                    coalesce(f.proacl, acldefault('f', f.proowner)), f.proowner) x
    WHERE f.pronamespace = ANY (spaces);

  -- ---- Types of their own (a table's row type and an array type come with theirs) and every other kind of object
  -- a schema holds; the program makes none of them.
  RETURN QUERY
    SELECT 'type', 'type ' || t.oid::regtype::text, t.typtype::text || ' ' || pg_temp.qv_role(t.typowner), NULL::text,
           format('DROP TYPE IF EXISTS %s CASCADE', t.oid::regtype), 75,
           'schema ' || (SELECT n.nspname FROM pg_namespace n WHERE n.oid = t.typnamespace)
    FROM pg_type t
    WHERE t.typnamespace = ANY (spaces)
      AND (t.typrelid = 0 OR (SELECT c.relkind FROM pg_class c WHERE c.oid = t.typrelid) = 'c')
      AND NOT EXISTS (SELECT 1 FROM pg_type e WHERE e.oid = t.typelem AND e.typarray = t.oid)
      AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_type'::regclass AND d.objid = t.oid
                      AND d.deptype IN ('e', 'i'));
  RETURN QUERY
    SELECT o.type, pg_describe_object(o.classid, o.objid, 0), o.type, NULL::text,
           format('DROP %s IF EXISTS %s CASCADE',
                  CASE o.type WHEN 'statistics object' THEN 'STATISTICS' ELSE upper(o.type) END, o.identity),
           76, NULL::text
    FROM (SELECT x.classid, x.objid, (pg_identify_object(x.classid, x.objid, 0)).* FROM (
            SELECT 'pg_operator'::regclass AS classid, p.oid AS objid FROM pg_operator p WHERE p.oprnamespace = ANY (spaces)
            UNION ALL SELECT 'pg_opclass'::regclass, p.oid FROM pg_opclass p WHERE p.opcnamespace = ANY (spaces)
            UNION ALL SELECT 'pg_opfamily'::regclass, p.oid FROM pg_opfamily p WHERE p.opfnamespace = ANY (spaces)
            UNION ALL SELECT 'pg_collation'::regclass, p.oid FROM pg_collation p WHERE p.collnamespace = ANY (spaces)
            UNION ALL SELECT 'pg_conversion'::regclass, p.oid FROM pg_conversion p WHERE p.connamespace = ANY (spaces)
            UNION ALL SELECT 'pg_ts_config'::regclass, p.oid FROM pg_ts_config p WHERE p.cfgnamespace = ANY (spaces)
            UNION ALL SELECT 'pg_ts_dict'::regclass, p.oid FROM pg_ts_dict p WHERE p.dictnamespace = ANY (spaces)
            UNION ALL SELECT 'pg_ts_parser'::regclass, p.oid FROM pg_ts_parser p WHERE p.prsnamespace = ANY (spaces)
            UNION ALL SELECT 'pg_ts_template'::regclass, p.oid FROM pg_ts_template p WHERE p.tmplnamespace = ANY (spaces)
            UNION ALL SELECT 'pg_statistic_ext'::regclass, p.oid FROM pg_statistic_ext p
                      WHERE p.stxnamespace = ANY (spaces)) x
          WHERE NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = x.classid AND d.objid = x.objid
                            AND d.deptype = 'e')) o;
  RETURN QUERY
    SELECT x.* FROM pg_type t,
      LATERAL pg_temp.qv_right_rows('TYPE', t.oid::regtype::text, 'type ' || t.oid::regtype::text, t.typacl,
                                    t.typowner) x
    WHERE t.typnamespace = ANY (spaces) AND t.typacl IS NOT NULL;

  -- ---- Default rights a role's new objects get, in these schemas.
  RETURN QUERY
    SELECT 'default right',
           format('default right %s on %s of %s in %s to %s', a.privilege_type,
                  CASE d.defaclobjtype WHEN 'r' THEN 'tables' WHEN 'S' THEN 'sequences' WHEN 'f' THEN 'functions'
                                       WHEN 'T' THEN 'types' ELSE 'schemas' END,
                  pg_temp.qv_role(d.defaclrole), n.nspname, pg_temp.qv_role(a.grantee)),
           a.is_grantable::text,
           format('ALTER DEFAULT PRIVILEGES FOR ROLE %s IN SCHEMA %I GRANT %s ON %s TO %s%s', pg_temp.qv_role(d.defaclrole),
                  n.nspname, a.privilege_type,
                  CASE d.defaclobjtype WHEN 'r' THEN 'TABLES' WHEN 'S' THEN 'SEQUENCES' WHEN 'f' THEN 'FUNCTIONS'
                                       WHEN 'T' THEN 'TYPES' ELSE 'SCHEMAS' END,
                  pg_temp.qv_role(a.grantee), CASE WHEN a.is_grantable THEN ' WITH GRANT OPTION' ELSE '' END),
           format('ALTER DEFAULT PRIVILEGES FOR ROLE %s IN SCHEMA %I REVOKE %s ON %s FROM %s CASCADE',
                  pg_temp.qv_role(d.defaclrole), n.nspname, a.privilege_type,
                  CASE d.defaclobjtype WHEN 'r' THEN 'TABLES' WHEN 'S' THEN 'SEQUENCES' WHEN 'f' THEN 'FUNCTIONS'
                                       WHEN 'T' THEN 'TYPES' ELSE 'SCHEMAS' END,
                  pg_temp.qv_role(a.grantee)),
           91, 'schema ' || n.nspname::text
    FROM pg_default_acl d JOIN pg_namespace n ON n.oid = d.defaclnamespace CROSS JOIN LATERAL aclexplode(d.defaclacl) a
    WHERE d.defaclnamespace = ANY (spaces);

  IF NOT p_whole THEN
    RETURN;
  END IF;

  -- ---- The database as a whole.
  -- Default rights for every schema: where a role's new objects get more than PostgreSQL gives them, or less (a right
  -- of PostgreSQL's own withheld), one row a right.
  RETURN QUERY
    SELECT 'default right',
           format('default right %s on %s of %s in every schema to %s', x.privilege,
                  CASE x.objtype WHEN 'r' THEN 'tables' WHEN 'S' THEN 'sequences' WHEN 'f' THEN 'functions'
                                 WHEN 'T' THEN 'types' ELSE 'schemas' END,
                  pg_temp.qv_role(x.role), pg_temp.qv_role(x.grantee)),
           CASE WHEN x.given THEN 'given ' || x.grantable ELSE 'withheld' END,
           format('ALTER DEFAULT PRIVILEGES FOR ROLE %s %s %s ON %s %s %s%s', pg_temp.qv_role(x.role),
                  CASE WHEN x.given THEN 'GRANT' ELSE 'REVOKE' END, x.privilege,
                  CASE x.objtype WHEN 'r' THEN 'TABLES' WHEN 'S' THEN 'SEQUENCES' WHEN 'f' THEN 'FUNCTIONS'
                                 WHEN 'T' THEN 'TYPES' ELSE 'SCHEMAS' END,
                  CASE WHEN x.given THEN 'TO' ELSE 'FROM' END, pg_temp.qv_role(x.grantee),
                  CASE WHEN x.given AND x.grantable THEN ' WITH GRANT OPTION' ELSE '' END),
           format('ALTER DEFAULT PRIVILEGES FOR ROLE %s %s %s ON %s %s %s', pg_temp.qv_role(x.role),
                  CASE WHEN x.given THEN 'REVOKE' ELSE 'GRANT' END, x.privilege,
                  CASE x.objtype WHEN 'r' THEN 'TABLES' WHEN 'S' THEN 'SEQUENCES' WHEN 'f' THEN 'FUNCTIONS'
                                 WHEN 'T' THEN 'TYPES' ELSE 'SCHEMAS' END,
                  CASE WHEN x.given THEN 'FROM' ELSE 'TO' END,
                  pg_temp.qv_role(x.grantee) || CASE WHEN x.given THEN ' CASCADE' ELSE '' END),
           91, NULL::text
    FROM (
      SELECT d.defaclrole AS role, d.defaclobjtype AS objtype, a.grantee, a.privilege_type AS privilege, true AS given,
             a.is_grantable AS grantable
      FROM pg_default_acl d CROSS JOIN LATERAL aclexplode(d.defaclacl) a
      WHERE d.defaclnamespace = 0
        AND NOT EXISTS (SELECT 1 FROM aclexplode(acldefault(pg_temp.qv_acl_kind(d.defaclobjtype), d.defaclrole)) b
                        WHERE b.grantee = a.grantee AND b.privilege_type = a.privilege_type
                          AND b.is_grantable = a.is_grantable)
      UNION ALL
      SELECT d.defaclrole, d.defaclobjtype, b.grantee, b.privilege_type, false, b.is_grantable
      FROM pg_default_acl d CROSS JOIN LATERAL aclexplode(acldefault(pg_temp.qv_acl_kind(d.defaclobjtype), d.defaclrole)) b
      WHERE d.defaclnamespace = 0
        AND NOT EXISTS (SELECT 1 FROM aclexplode(d.defaclacl) a
                        WHERE a.grantee = b.grantee AND a.privilege_type = b.privilege_type
                          AND a.is_grantable = b.is_grantable)) x;
  -- Default rights in a schema that is not the program's: any at all.
  RETURN QUERY
    SELECT 'default right',
           format('default right %s on %s of %s in %s to %s', a.privilege_type,
                  CASE d.defaclobjtype WHEN 'r' THEN 'tables' WHEN 'S' THEN 'sequences' WHEN 'f' THEN 'functions'
                                       WHEN 'T' THEN 'types' ELSE 'schemas' END,
                  pg_temp.qv_role(d.defaclrole), n.nspname, pg_temp.qv_role(a.grantee)),
           a.is_grantable::text, NULL::text,
           format('ALTER DEFAULT PRIVILEGES FOR ROLE %s IN SCHEMA %I REVOKE %s ON %s FROM %s CASCADE',
                  pg_temp.qv_role(d.defaclrole), n.nspname, a.privilege_type,
                  CASE d.defaclobjtype WHEN 'r' THEN 'TABLES' WHEN 'S' THEN 'SEQUENCES' WHEN 'f' THEN 'FUNCTIONS'
                                       WHEN 'T' THEN 'TYPES' ELSE 'SCHEMAS' END,
                  pg_temp.qv_role(a.grantee)),
           91, 'schema ' || n.nspname::text
    FROM pg_default_acl d JOIN pg_namespace n ON n.oid = d.defaclnamespace CROSS JOIN LATERAL aclexplode(d.defaclacl) a
    WHERE d.defaclnamespace <> 0 AND NOT d.defaclnamespace = ANY (spaces) AND NOT n.nspname = ANY (projects);
  -- Schemas the program's roles own that are none of the given ones (a project's other than those given is listed by
  -- whoever lists projects).
  RETURN QUERY
    SELECT 'schema', 'schema ' || n.nspname::text, 'owner ' || pg_temp.qv_role(n.nspowner), NULL::text,
           format('DROP SCHEMA %I CASCADE', n.nspname), 80, NULL::text
    FROM pg_namespace n
    WHERE NOT n.oid = ANY (spaces) AND NOT n.nspname = ANY (projects)
      AND (n.nspowner = ANY (program_roles) OR n.nspname ~ '^qv_project_');
  -- The database: its owner, rights and settings.
  RETURN QUERY
    SELECT x.* FROM pg_database b,
      LATERAL pg_temp.qv_right_rows('DATABASE', quote_ident(b.datname), 'the database',
                                    coalesce(b.datacl, acldefault('d', b.datdba)), b.datdba) x
    WHERE b.datname = current_database();
  RETURN QUERY
    SELECT 'setting', CASE WHEN s.setrole = 0 THEN format('setting %s of the database', split_part(c, '=', 1))
                           ELSE format('setting %s of %s in the database', split_part(c, '=', 1),
                                       pg_temp.qv_role(s.setrole)) END,
           substr(c, length(split_part(c, '=', 1)) + 2),
           CASE WHEN s.setrole = 0 THEN format('ALTER DATABASE %I SET %s = %L', current_database(), split_part(c, '=', 1),
                                               substr(c, length(split_part(c, '=', 1)) + 2))
                ELSE format('ALTER ROLE %s IN DATABASE %I SET %s = %L', pg_temp.qv_role(s.setrole), current_database(),
                            split_part(c, '=', 1), substr(c, length(split_part(c, '=', 1)) + 2)) END,
           CASE WHEN s.setrole = 0 THEN format('ALTER DATABASE %I RESET %s', current_database(), split_part(c, '=', 1))
                ELSE format('ALTER ROLE %s IN DATABASE %I RESET %s', pg_temp.qv_role(s.setrole), current_database(),
                            split_part(c, '=', 1)) END,
           95, NULL::text
    FROM pg_db_role_setting s CROSS JOIN LATERAL unnest(s.setconfig) c
    WHERE s.setdatabase = (SELECT b.oid FROM pg_database b WHERE b.datname = current_database());
  -- Rights on the catalog's own functions and tables that differ from PostgreSQL's (the schema takes some away).
  RETURN QUERY
    SELECT x.* FROM pg_proc f,
      LATERAL pg_temp.qv_right_rows('ROUTINE', f.oid::regprocedure::text, 'function ' || f.oid::regprocedure::text,
                                    f.proacl, f.proowner) x
    WHERE f.pronamespace = 'pg_catalog'::regnamespace AND f.proacl IS NOT NULL;
  RETURN QUERY
    SELECT x.* FROM pg_class c,
      LATERAL pg_temp.qv_right_rows('TABLE', c.oid::regclass::text, c.oid::regclass::text, c.relacl, c.relowner,
                                    NULL, pg_temp.qv_relation(c.oid)) x
    WHERE c.relnamespace = 'pg_catalog'::regnamespace AND c.relacl IS NOT NULL;
  RETURN QUERY
    SELECT x.* FROM pg_language l,
      LATERAL pg_temp.qv_right_rows('LANGUAGE', quote_ident(l.lanname), 'language ' || l.lanname,
                                    coalesce(l.lanacl, acldefault('l', l.lanowner)), l.lanowner) x;
  -- What runs beside every statement, or in a session of its own: event triggers, extensions, languages, casts,
  -- transforms, access methods, foreign data, publications, subscriptions, large objects.
  RETURN QUERY
    SELECT 'event trigger', 'event trigger ' || e.evtname::text,
           concat_ws(' ', e.evtevent, e.evtfoid::regprocedure, e.evtenabled, e.evttags::text), NULL::text,
           format('DROP EVENT TRIGGER IF EXISTS %I', e.evtname), 1, NULL::text
    FROM pg_event_trigger e;
  RETURN QUERY
    SELECT 'extension', 'extension ' || x.extname::text, x.extversion, NULL::text,
           format('DROP EXTENSION IF EXISTS %I CASCADE', x.extname), 77, NULL::text
    FROM pg_extension x;
  RETURN QUERY
    SELECT 'language', 'language ' || l.lanname::text, concat_ws(' ', l.lanpltrusted, pg_temp.qv_role(l.lanowner)),
           NULL::text, format('DROP LANGUAGE IF EXISTS %I CASCADE', l.lanname), 78, NULL::text
    FROM pg_language l;
  RETURN QUERY
    SELECT 'cast', format('cast (%s AS %s)', k.castsource::regtype, k.casttarget::regtype),
           concat_ws(' ', k.castfunc::regprocedure, k.castcontext, k.castmethod), NULL::text,
           format('DROP CAST IF EXISTS (%s AS %s) CASCADE', k.castsource::regtype, k.casttarget::regtype), 74, NULL::text
    FROM pg_cast k WHERE k.oid >= 16384;
  RETURN QUERY
    SELECT 'transform', format('transform for %s language %s', t.trftype::regtype,
                               (SELECT l.lanname FROM pg_language l WHERE l.oid = t.trflang)),
           '', NULL::text,
           format('DROP TRANSFORM IF EXISTS FOR %s LANGUAGE %I CASCADE', t.trftype::regtype,
                  (SELECT l.lanname FROM pg_language l WHERE l.oid = t.trflang)), 73, NULL::text
    FROM pg_transform t;
  RETURN QUERY
    SELECT 'access method', 'access method ' || a.amname::text, a.amtype::text, NULL::text,
           format('DROP ACCESS METHOD IF EXISTS %I CASCADE', a.amname), 79, NULL::text
    FROM pg_am a WHERE a.oid >= 16384;
  RETURN QUERY
    SELECT 'foreign data wrapper', 'foreign data wrapper ' || w.fdwname::text, '', NULL::text,
           format('DROP FOREIGN DATA WRAPPER IF EXISTS %I CASCADE', w.fdwname), 79, NULL::text
    FROM pg_foreign_data_wrapper w;
  RETURN QUERY
    SELECT 'server', 'foreign server ' || s.srvname::text, '', NULL::text,
           format('DROP SERVER IF EXISTS %I CASCADE', s.srvname), 78, NULL::text
    FROM pg_foreign_server s;
  RETURN QUERY
    SELECT 'publication', 'publication ' || p.pubname::text, '', NULL::text,
           format('DROP PUBLICATION IF EXISTS %I', p.pubname), 5, NULL::text
    FROM pg_publication p;
  RETURN QUERY
    SELECT 'subscription', 'subscription ' || s.subname::text, '', NULL::text,
           format('ALTER SUBSCRIPTION %1$I DISABLE; ALTER SUBSCRIPTION %1$I SET (slot_name = NONE); '
                  'DROP SUBSCRIPTION IF EXISTS %1$I', s.subname), 5, NULL::text
    FROM pg_subscription s WHERE s.subdbid = (SELECT b.oid FROM pg_database b WHERE b.datname = current_database());
  RETURN QUERY
    SELECT 'large object', 'large object ' || m.oid::text, pg_temp.qv_role(m.lomowner), NULL::text,
           format('SELECT lo_unlink(%s)', m.oid), 79, NULL::text
    FROM pg_largeobject_metadata m;

  -- ---- The roles the program owns (named qv_…): what they are, what they are set to, whom they are members of and
  -- who is a member of them, and what they may set.
  RETURN QUERY
    SELECT 'role', 'role ' || r.rolname::text,
           concat_ws(' ', r.rolsuper, r.rolinherit, r.rolcreaterole, r.rolcreatedb, r.rolcanlogin, r.rolreplication,
                     r.rolbypassrls, r.rolconnlimit, r.rolvaliduntil, r.rolpassword IS NOT NULL),
           format('ALTER ROLE %I %s %s %s %s %s %s %s CONNECTION LIMIT %s', r.rolname,
                  CASE WHEN r.rolsuper THEN 'SUPERUSER' ELSE 'NOSUPERUSER' END,
                  CASE WHEN r.rolinherit THEN 'INHERIT' ELSE 'NOINHERIT' END,
                  CASE WHEN r.rolcreaterole THEN 'CREATEROLE' ELSE 'NOCREATEROLE' END,
                  CASE WHEN r.rolcreatedb THEN 'CREATEDB' ELSE 'NOCREATEDB' END,
                  CASE WHEN r.rolcanlogin THEN 'LOGIN' ELSE 'NOLOGIN' END,
                  CASE WHEN r.rolreplication THEN 'REPLICATION' ELSE 'NOREPLICATION' END,
                  CASE WHEN r.rolbypassrls THEN 'BYPASSRLS' ELSE 'NOBYPASSRLS' END, r.rolconnlimit)
             || CASE WHEN r.rolpassword IS NULL THEN format('; ALTER ROLE %I PASSWORD NULL', r.rolname) ELSE '' END,
           format('DROP OWNED BY %1$I CASCADE; DROP ROLE %1$I', r.rolname), 99, NULL::text
    FROM pg_authid r WHERE r.oid = ANY (program_roles);
  RETURN QUERY
    SELECT 'setting', format('setting %s of %s', split_part(c, '=', 1), pg_temp.qv_role(s.setrole)),
           substr(c, length(split_part(c, '=', 1)) + 2),
           format('ALTER ROLE %s SET %s = %L', pg_temp.qv_role(s.setrole), split_part(c, '=', 1),
                  substr(c, length(split_part(c, '=', 1)) + 2)),
           format('ALTER ROLE %s RESET %s', pg_temp.qv_role(s.setrole), split_part(c, '=', 1)), 95, NULL::text
    FROM pg_db_role_setting s CROSS JOIN LATERAL unnest(s.setconfig) c
    WHERE s.setdatabase = 0
      AND (s.setrole = ANY (program_roles) OR s.setrole = (SELECT r.oid FROM pg_roles r WHERE r.rolname = 'qv_reference_user'));
  RETURN QUERY
    SELECT 'membership', format('membership of %s in %s', pg_temp.qv_role(m.member), pg_temp.qv_role(m.roleid)),
           m.admin_option::text,
           format('GRANT %s TO %s%s', pg_temp.qv_role(m.roleid), pg_temp.qv_role(m.member),
                  CASE WHEN m.admin_option THEN ' WITH ADMIN OPTION' ELSE '' END),
           format('REVOKE %s FROM %s CASCADE', pg_temp.qv_role(m.roleid), pg_temp.qv_role(m.member)), 2, NULL::text
    FROM pg_auth_members m
    WHERE (m.roleid = ANY (program_roles) OR m.member = ANY (program_roles))
      -- A user's one role is the user's own (the users are looked at as users).
      AND NOT EXISTS (SELECT 1 FROM pg_roles u WHERE u.oid = m.member AND u.rolcanlogin
                      AND NOT u.oid = ANY (program_roles) AND EXISTS (SELECT 1 FROM pg_roles g WHERE g.oid = m.roleid
                                  AND g.rolname IN ('qv_administrator', 'qv_operator', 'qv_validator', 'qv_verifier',
                                                    'qv_senior_corrector', 'qv_setup', 'qv_worker')));
  RETURN QUERY
    SELECT x.* FROM pg_parameter_acl p,
      LATERAL pg_temp.qv_right_rows('PARAMETER', p.parname, 'parameter ' || p.parname, p.paracl, 10) x;
END $$;

-- The program's users: logins in one of its working roles. What each of them is, is set to and is a member of, beside
-- what the program gives a user (`qv_reference_user` in the reference), one row a difference, each with what undoes
-- it. Run on the server's database with the reference's user rows in pg_temp.qv_reference.
CREATE FUNCTION pg_temp.qv_user_differences()
RETURNS TABLE (kind text, ident text, fix text) LANGUAGE plpgsql AS $$
DECLARE
  working constant text[] := ARRAY['qv_administrator', 'qv_operator', 'qv_validator', 'qv_verifier',
                                   'qv_senior_corrector', 'qv_setup', 'qv_worker'];
BEGIN
  CREATE TEMP TABLE IF NOT EXISTS qv_users AS
    SELECT u.oid, u.rolname FROM pg_authid u
    WHERE u.rolcanlogin AND u.oid <> 10 AND u.rolname <> current_user AND NOT u.rolname LIKE 'qv\_%'
      AND EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                  WHERE m.member = u.oid AND g.rolname = ANY (working));
  RETURN QUERY
    SELECT 'attribute', format('attribute %s of %s', a.name, quote_ident(u.rolname)),
           format('ALTER ROLE %I NO%s', u.rolname, a.name)
    FROM qv_users s JOIN pg_authid u ON u.oid = s.oid
      CROSS JOIN LATERAL (VALUES ('SUPERUSER', u.rolsuper), ('CREATEDB', u.rolcreatedb),
                                 ('CREATEROLE', u.rolcreaterole), ('REPLICATION', u.rolreplication),
                                 ('BYPASSRLS', u.rolbypassrls)) a(name, held)
    WHERE a.held;
  -- Memberships: a user is a member of working roles only, and no role is a member of a user.
  RETURN QUERY
    SELECT 'membership', format('membership of %s in %s', pg_temp.qv_role(m.member), pg_temp.qv_role(m.roleid)),
           format('REVOKE %s FROM %s CASCADE', pg_temp.qv_role(m.roleid), pg_temp.qv_role(m.member))
    FROM pg_auth_members m
    WHERE (m.member IN (SELECT s.oid FROM qv_users s)
           AND NOT EXISTS (SELECT 1 FROM pg_roles g WHERE g.oid = m.roleid AND g.rolname = ANY (working)))
       OR m.roleid IN (SELECT s.oid FROM qv_users s);
  RETURN QUERY
    SELECT 'membership', format('membership of %s in %s', quote_ident(s.rolname),
                                string_agg(g.rolname, ' and ' ORDER BY g.rolname)), NULL::text
    FROM qv_users s JOIN pg_auth_members m ON m.member = s.oid JOIN pg_roles g ON g.oid = m.roleid
    WHERE g.rolname = ANY (working) GROUP BY s.rolname HAVING count(*) > 1;
  -- Settings: a user's own are those the program gives every user, nothing else.
  RETURN QUERY
    SELECT 'setting', format('setting %s of %s', split_part(c, '=', 1), quote_ident(s.rolname)),
           format('ALTER ROLE %I RESET %s', s.rolname, split_part(c, '=', 1))
    FROM qv_users s JOIN pg_db_role_setting x ON x.setrole = s.oid AND x.setdatabase = 0
      CROSS JOIN LATERAL unnest(x.setconfig) c
    WHERE NOT EXISTS (SELECT 1 FROM pg_temp.qv_reference r
                      WHERE r.kind = 'setting' AND r.ident = format('setting %s of qv_reference_user', split_part(c, '=', 1))
                        AND r.def = substr(c, length(split_part(c, '=', 1)) + 2));
  RETURN QUERY
    SELECT 'setting', format('setting %s of %s', split_part(r.ident, ' ', 2), quote_ident(s.rolname)),
           format('ALTER ROLE %I SET %s = %L', s.rolname, split_part(r.ident, ' ', 2), r.def)
    FROM qv_users s CROSS JOIN pg_temp.qv_reference r
    WHERE r.kind = 'setting' AND r.ident LIKE 'setting % of qv\_reference\_user'
      AND NOT EXISTS (SELECT 1 FROM pg_db_role_setting x CROSS JOIN LATERAL unnest(x.setconfig) c
                      WHERE x.setrole = s.oid AND x.setdatabase = 0
                        AND c = split_part(r.ident, ' ', 2) || '=' || r.def);
  RETURN QUERY
    SELECT x.kind, x.ident, x.drop FROM pg_parameter_acl p,
      LATERAL pg_temp.qv_right_rows('PARAMETER', p.parname, 'parameter ' || p.parname, p.paracl, 10) x
    WHERE x.ident ~ (' of (' || (SELECT string_agg(quote_ident(s.rolname), '|') FROM qv_users s) || ')$');
END $$;

-- Where a kind of object is made, among the others: what it refers to first.
CREATE FUNCTION pg_temp.qv_make_order(p_kind text, p_def text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE p_kind WHEN 'schema' THEN 1 WHEN 'role' THEN 2 WHEN 'membership' THEN 3 WHEN 'setting' THEN 4
                     WHEN 'type' THEN 5 WHEN 'function' THEN 6 WHEN 'sequence' THEN 7 WHEN 'table' THEN 8
                     WHEN 'column' THEN 9 WHEN 'default' THEN 10
                     WHEN 'constraint' THEN CASE WHEN p_def LIKE 'FOREIGN KEY%' THEN 12 ELSE 11 END
                     WHEN 'index' THEN 13 WHEN 'view' THEN 14 WHEN 'trigger' THEN 15 WHEN 'rule' THEN 16
                     WHEN 'row rule' THEN 17 WHEN 'right' THEN 18 WHEN 'default right' THEN 19 ELSE 20 END
$$;

-- Runs a statement of the upgrade's; answers NULL when it ran, otherwise why not.
CREATE FUNCTION pg_temp.qv_run(p_statement text) RETURNS text LANGUAGE plpgsql AS $$
BEGIN
  IF p_statement IS NULL THEN
    RETURN 'the program cannot make it again';
  END IF;
  EXECUTE p_statement;
  RETURN NULL;
EXCEPTION WHEN OTHERS THEN
  RETURN SQLERRM;
END $$;

-- What differs between the reference's definition and the server's, made as the reference has it, in place: a
-- table's, a sequence's, a column's own settings.
CREATE FUNCTION pg_temp.qv_alter(p_kind text, p_live jsonb, p_ref jsonb) RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  done text := '';
  why text;
  o text;
BEGIN
  IF p_kind = 'column' THEN
    IF p_live ->> 'type' IS DISTINCT FROM p_ref ->> 'type' OR p_live ->> 'collation' IS DISTINCT FROM p_ref ->> 'collation' THEN
      done := done || format('ALTER TABLE %s ALTER COLUMN %s TYPE %s%s USING %s::%s; ', p_ref ->> 'table', p_ref ->> 'name',
                             p_ref ->> 'type', coalesce(' COLLATE ' || (p_ref ->> 'collation'), ''), p_ref ->> 'name',
                             p_ref ->> 'type');
    END IF;
    IF p_live ->> 'identity' IS DISTINCT FROM p_ref ->> 'identity' THEN
      IF p_live ->> 'identity' <> '' THEN
        done := done || format('ALTER TABLE %s ALTER COLUMN %s DROP IDENTITY; ', p_ref ->> 'table', p_ref ->> 'name');
      END IF;
      IF p_ref ->> 'identity' <> '' THEN
        done := done || format('ALTER TABLE %s ALTER COLUMN %s ADD GENERATED %s AS IDENTITY; ', p_ref ->> 'table',
                               p_ref ->> 'name', CASE WHEN p_ref ->> 'identity' = 'a' THEN 'ALWAYS' ELSE 'BY DEFAULT' END);
      END IF;
    END IF;
    IF p_live ->> 'notnull' IS DISTINCT FROM p_ref ->> 'notnull' THEN
      done := done || format('ALTER TABLE %s ALTER COLUMN %s %s NOT NULL; ', p_ref ->> 'table', p_ref ->> 'name',
                             CASE WHEN (p_ref ->> 'notnull')::boolean THEN 'SET' ELSE 'DROP' END);
    END IF;
  ELSIF p_kind = 'table' THEN
    IF p_live ->> 'owner' IS DISTINCT FROM p_ref ->> 'owner' THEN
      done := done || format('ALTER TABLE %s OWNER TO %s; ', p_ref ->> 'name', p_ref ->> 'owner');
    END IF;
    IF p_live ->> 'persistence' IS DISTINCT FROM p_ref ->> 'persistence' THEN
      done := done || format('ALTER TABLE %s SET %s; ', p_ref ->> 'name',
                             CASE WHEN p_ref ->> 'persistence' = 'u' THEN 'UNLOGGED' ELSE 'LOGGED' END);
    END IF;
    IF p_live ->> 'rls' IS DISTINCT FROM p_ref ->> 'rls' THEN
      done := done || format('ALTER TABLE %s %s ROW LEVEL SECURITY; ', p_ref ->> 'name',
                             CASE WHEN (p_ref ->> 'rls')::boolean THEN 'ENABLE' ELSE 'DISABLE' END);
    END IF;
    IF p_live ->> 'force' IS DISTINCT FROM p_ref ->> 'force' THEN
      done := done || format('ALTER TABLE %s %s ROW LEVEL SECURITY; ', p_ref ->> 'name',
                             CASE WHEN (p_ref ->> 'force')::boolean THEN 'FORCE' ELSE 'NO FORCE' END);
    END IF;
    IF p_live -> 'options' IS DISTINCT FROM p_ref -> 'options' THEN
      FOR o IN SELECT split_part(x, '=', 1) FROM jsonb_array_elements_text(p_live -> 'options') x LOOP
        done := done || format('ALTER TABLE %s RESET (%s); ', p_ref ->> 'name', o);
      END LOOP;
      IF jsonb_array_length(p_ref -> 'options') > 0 THEN
        done := done || format('ALTER TABLE %s SET (%s); ', p_ref ->> 'name',
                               (SELECT string_agg(x, ', ') FROM jsonb_array_elements_text(p_ref -> 'options') x));
      END IF;
    END IF;
    IF p_live ->> 'identity' IS DISTINCT FROM p_ref ->> 'identity' THEN
      done := done || format('ALTER TABLE %s REPLICA IDENTITY %s; ', p_ref ->> 'name',
                             CASE p_ref ->> 'identity' WHEN 'n' THEN 'NOTHING' WHEN 'f' THEN 'FULL' ELSE 'DEFAULT' END);
    END IF;
    FOR o IN SELECT x FROM jsonb_array_elements_text(p_live -> 'parents') x
             WHERE NOT (p_ref -> 'parents') ? x LOOP
      done := done || format('ALTER TABLE %s NO INHERIT %s; ', p_ref ->> 'name', o);
    END LOOP;
  ELSIF p_kind = 'sequence' THEN
    done := format('ALTER SEQUENCE %s AS %s INCREMENT %s MINVALUE %s MAXVALUE %s START %s CACHE %s %s OWNER TO %s; ',
                   p_ref ->> 'name', p_ref -> 'sequence' ->> 'type', p_ref -> 'sequence' ->> 'increment',
                   p_ref -> 'sequence' ->> 'min', p_ref -> 'sequence' ->> 'max', p_ref -> 'sequence' ->> 'start',
                   p_ref -> 'sequence' ->> 'cache',
                   CASE WHEN (p_ref -> 'sequence' ->> 'cycle')::boolean THEN 'CYCLE' ELSE 'NO CYCLE' END,
                   p_ref ->> 'owner');
    IF p_ref -> 'sequence' ->> 'owned' IS NOT NULL THEN
      done := done || format('ALTER SEQUENCE %s OWNED BY %s; ', p_ref ->> 'name', p_ref -> 'sequence' ->> 'owned');
    END IF;
  ELSE
    RETURN 'the program cannot make it again';
  END IF;
  IF done = '' THEN
    RETURN 'the program cannot make it again';
  END IF;
  why := pg_temp.qv_run(done);
  RETURN why;
END $$;

-- Takes the server's database to what the reference lists (pg_temp.qv_reference, which the caller loaded: rows of
-- pg_temp.qv_objects on the reference, where the reference's project is named by `p_sentinel`, its key): what the
-- reference does not list goes, what it lists otherwise or not at all is made as it lists it. Every project whose
-- tables stand where the reference's do is held to the reference's project; one whose tables stand elsewhere (its
-- upgrade comes after the steps) to what the program never makes in a project. Answers a line an object: "removed",
-- "changed" (made again as the program made it) or "missing" (made again), then its name; "failed <name>: why" for one
-- that could not be made so.
CREATE FUNCTION pg_temp.qv_converge(p_sentinel text) RETURNS SETOF text LANGUAGE plpgsql AS $$
DECLARE
  ref_version text := (SELECT r.def FROM pg_temp.qv_reference r WHERE r.kind = 'reference');
  exact text[];
  other text[];
  never_in_projects constant text[] := ARRAY['schema', 'table', 'column', 'default', 'constraint', 'trigger',
                                              'row rule', 'right', 'default right', 'index', 'sequence',
                                              'foreign table'];
  r record;
  why text;
  dropped text := current_setting('qv.dropped_event_triggers', true);
BEGIN
  IF to_regclass('public.qv_projects') IS NOT NULL THEN
    IF to_regclass('public.qv_project_tables') IS NOT NULL AND ref_version IS NOT NULL THEN
      EXECUTE 'SELECT array_agg(''qv_project_'' || p.id) FROM public.qv_projects p '
              'JOIN public.qv_project_tables t ON t.project_id = p.id '
              'WHERE t.step || '','' || t.position = $1 AND to_regnamespace(''qv_project_'' || p.id) IS NOT NULL'
        INTO exact USING ref_version;
    END IF;
    EXECUTE 'SELECT array_agg(''qv_project_'' || p.id) FROM public.qv_projects p '
            'WHERE to_regnamespace(''qv_project_'' || p.id) IS NOT NULL'
      INTO other;
  END IF;
  exact := coalesce(exact, '{}');
  other := ARRAY(SELECT x FROM unnest(coalesce(other, '{}')) x WHERE NOT x = ANY (exact));
  FOR r IN SELECT x FROM regexp_split_to_table(coalesce(dropped, ''), ',') x WHERE x <> '' LOOP
    RETURN NEXT 'removed event trigger ' || r.x;
  END LOOP;

  -- What the program makes here: the reference's rows, those of its project once for each project held to it.
  CREATE TEMP TABLE qv_expected AS
    SELECT e.kind, e.ident, e.def, e.make FROM pg_temp.qv_reference e
    WHERE e.kind <> 'reference' AND strpos(e.ident || e.def || coalesce(e.make, ''), p_sentinel) = 0
      AND strpos(e.ident, 'qv_reference_user') = 0
    UNION ALL
    SELECT e.kind, replace(e.ident, p_sentinel, substr(s, 12)), replace(e.def, p_sentinel, substr(s, 12)),
           replace(e.make, p_sentinel, substr(s, 12))
    FROM pg_temp.qv_reference e CROSS JOIN unnest(exact) s
    WHERE e.kind <> 'reference' AND strpos(e.ident || e.def || coalesce(e.make, ''), p_sentinel) > 0;
  CREATE UNIQUE INDEX ON qv_expected (ident);
  -- What the server holds; of a project held to nothing, only what the program never makes in one may go here (the
  -- rest is seen, so that what goes with it is named).
  CREATE TEMP TABLE qv_before AS SELECT o.*, true AS held FROM pg_temp.qv_objects(ARRAY['public'] || exact, true) o;
  INSERT INTO qv_before SELECT o.*, NOT o.kind = ANY (never_in_projects) FROM pg_temp.qv_objects(other, false) o;
  CREATE TEMP TABLE qv_done (ident text PRIMARY KEY);

  -- A column or a default another than the program's, first: a type or a function it names may go below.
  FOR r IN SELECT l.kind, l.ident, l.def AS live, e.def AS ref, e.make FROM qv_before l JOIN qv_expected e USING (ident)
           WHERE l.kind IN ('column', 'default') AND l.def IS DISTINCT FROM e.def ORDER BY l.ident LOOP
    why := CASE WHEN r.kind = 'column' THEN pg_temp.qv_alter('column', r.live::jsonb, r.ref::jsonb)
                ELSE pg_temp.qv_run(r.make) END;
    INSERT INTO qv_done VALUES (r.ident);
    RETURN NEXT CASE WHEN why IS NULL THEN 'changed ' || r.ident ELSE format(E'failed %s\t%s', r.ident, why) END;
  END LOOP;
  -- What the program did not make, what depends on it first; what lies in such an object goes with it, unnamed.
  CREATE TEMP TABLE qv_foreign AS
    SELECT l.* FROM qv_before l WHERE l.held AND NOT EXISTS (SELECT 1 FROM qv_expected e WHERE e.ident = l.ident);
  INSERT INTO qv_done SELECT f.ident FROM qv_foreign f WHERE f.parent IN (SELECT g.ident FROM qv_foreign g)
    ON CONFLICT DO NOTHING;
  FOR r IN SELECT l.* FROM qv_foreign l WHERE NOT l.parent IN (SELECT g.ident FROM qv_foreign g) OR l.parent IS NULL
           ORDER BY l.seq, l.ident LOOP
    why := pg_temp.qv_run(r.drop);
    INSERT INTO qv_done VALUES (r.ident) ON CONFLICT DO NOTHING;
    RETURN NEXT CASE WHEN why IS NULL THEN 'removed ' || r.ident ELSE format(E'failed %s\t%s', r.ident, why) END;
  END LOOP;
  FOR r IN SELECT * FROM pg_temp.qv_user_differences() d ORDER BY d.ident LOOP
    why := CASE WHEN r.fix IS NULL THEN 'a user of the program is in one of its roles, and which one is the '
                                        'administrator''s to say (REVOKE the others)'
                ELSE pg_temp.qv_run(r.fix) END;
    RETURN NEXT CASE WHEN why IS NOT NULL THEN format(E'failed %s\t%s', r.ident, why)
                     WHEN r.fix LIKE '% SET %' THEN 'missing ' || r.ident ELSE 'removed ' || r.ident END;
  END LOOP;
  -- What is the program's but made otherwise and is made again whole: removed here, made below.
  FOR r IN SELECT l.ident, l.drop FROM qv_before l JOIN qv_expected e USING (ident)
           WHERE l.kind IN ('constraint', 'trigger', 'rule', 'row rule', 'index', 'right', 'default right', 'membership')
             AND l.def IS DISTINCT FROM e.def ORDER BY l.seq, l.ident LOOP
    why := pg_temp.qv_run(r.drop);
    INSERT INTO qv_done VALUES (r.ident);
    RETURN NEXT CASE WHEN why IS NULL THEN 'changed ' || r.ident ELSE format(E'failed %s\t%s', r.ident, why) END;
  END LOOP;

  -- What went with what it depended on: named as removed, or, the program's own, made again below.
  CREATE TEMP TABLE qv_after AS SELECT o.*, true AS held FROM pg_temp.qv_objects(ARRAY['public'] || exact, true) o;
  INSERT INTO qv_after SELECT o.*, NOT o.kind = ANY (never_in_projects) FROM pg_temp.qv_objects(other, false) o;
  CREATE TEMP TABLE qv_gone AS
    SELECT b.* FROM qv_before b WHERE NOT EXISTS (SELECT 1 FROM qv_after a WHERE a.ident = b.ident);
  FOR r IN SELECT b.ident, EXISTS (SELECT 1 FROM qv_expected e WHERE e.ident = b.ident) AS program
           FROM qv_gone b
           WHERE NOT EXISTS (SELECT 1 FROM qv_done d WHERE d.ident = b.ident)
             AND (b.parent IS NULL OR NOT b.parent IN (SELECT f.ident FROM qv_foreign f UNION SELECT g.ident FROM qv_gone g))
           ORDER BY b.ident LOOP
    INSERT INTO qv_done VALUES (r.ident);
    RETURN NEXT CASE WHEN r.program THEN 'changed ' ELSE 'removed ' END || r.ident;
  END LOOP;
  -- The program's own, made otherwise in place.
  FOR r IN SELECT l.kind, l.ident, l.def AS live, l.drop, e.def AS ref, e.make FROM qv_after l JOIN qv_expected e USING (ident)
           WHERE l.def IS DISTINCT FROM e.def AND NOT l.kind IN ('column', 'default')
           ORDER BY pg_temp.qv_make_order(l.kind, e.def), l.ident LOOP
    IF r.kind IN ('table', 'sequence') THEN
      why := pg_temp.qv_alter(r.kind, r.live::jsonb, r.ref::jsonb);
    ELSE
      why := pg_temp.qv_run(r.make);
      IF why IS NOT NULL AND r.kind IN ('function', 'view') THEN
        why := coalesce(pg_temp.qv_run(r.drop), pg_temp.qv_run(r.make));
      END IF;
    END IF;
    IF why IS NOT NULL THEN
      RETURN NEXT format(E'failed %s\t%s', r.ident, why);
    ELSIF NOT EXISTS (SELECT 1 FROM qv_done d WHERE d.ident = r.ident) THEN
      RETURN NEXT 'changed ' || r.ident;
    END IF;
  END LOOP;
  -- The program's own that are not there.
  FOR r IN SELECT e.kind, e.ident, e.make FROM qv_expected e
           WHERE NOT EXISTS (SELECT 1 FROM qv_after a WHERE a.ident = e.ident)
           ORDER BY pg_temp.qv_make_order(e.kind, e.def), e.ident LOOP
    why := pg_temp.qv_run(r.make);
    IF why IS NOT NULL THEN
      RETURN NEXT format(E'failed %s\t%s', r.ident, why);
    ELSIF NOT EXISTS (SELECT 1 FROM qv_done d WHERE d.ident = r.ident) THEN
      RETURN NEXT 'missing ' || r.ident;
    END IF;
  END LOOP;

  -- What a make brought with it that the program does not give (a new function's right for everyone) goes unnamed.
  FOR r IN SELECT a.drop FROM pg_temp.qv_objects(ARRAY['public'] || exact, true) a
           WHERE a.kind IN ('right', 'default right') AND NOT EXISTS (SELECT 1 FROM qv_expected e WHERE e.ident = a.ident)
           ORDER BY a.seq, a.ident LOOP
    PERFORM pg_temp.qv_run(r.drop);
  END LOOP;

  -- What still differs is said.
  FOR r IN SELECT coalesce(a.ident, e.ident) AS ident FROM pg_temp.qv_objects(ARRAY['public'] || exact, true) a
             FULL JOIN qv_expected e ON e.ident = a.ident
           WHERE a.def IS DISTINCT FROM e.def ORDER BY 1 LOOP
    RETURN NEXT format(E'failed %s\t%s', r.ident, 'it is not as the program made it');
  END LOOP;
END $$;
